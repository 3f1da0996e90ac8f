#include "lines/line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lines/network.h"

namespace zarvane {

namespace {

// How long a command run as the line may take to end by itself once the
// line is closed.
constexpr int kChildGraceMs = 2000;

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The user's own command line is the job here: it runs as given, its
// stdin/stdout one end of a socket pair.
bool Spawn(const std::string& command, int& fd, pid_t& child, std::string& error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make a socket pair: ") + std::strerror(errno);
        return false;
    }
    child = fork();
    if (child == 0) {
        dup2(pair[1], STDIN_FILENO);
        dup2(pair[1], STDOUT_FILENO);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    if (child < 0) {
        close(pair[0]);
        error = std::string("cannot start the command: ") + std::strerror(errno);
        return false;
    }
    fd = pair[0];
    return true;
}

constexpr auto kModemPollInterval = std::chrono::milliseconds(20);
constexpr auto kReadRetryInterval = std::chrono::microseconds(500);
constexpr auto kWriteRetryInterval = std::chrono::milliseconds(2);

}  // namespace

Line::Line(int readFd, int writeFd, pid_t child) : readFd_(readFd), writeFd_(writeFd), child_(child) {
    struct stat info {};
    socket_ = fstat(writeFd_, &info) == 0 && S_ISSOCK(info.st_mode);
    NonBlocking(readFd_);
    if (writeFd_ != readFd_) NonBlocking(writeFd_);
}

Line::Line(Line&& other) noexcept
    : comBuffer(other.comBuffer), readFd_(other.readFd_), writeFd_(other.writeFd_), child_(other.child_),
      lost_(other.lost_), socket_(other.socket_), device_(other.device_), local_(other.local_), rtsCts_(other.rtsCts_), ctsHeld_(other.ctsHeld_),
      deviceRate_(other.deviceRate_), receivedTotal_(other.receivedTotal_), kernelCounts_(other.kernelCounts_), rxBuffer_(std::move(other.rxBuffer_)), txQueue_(std::move(other.txQueue_)),
      telnet_(std::move(other.telnet_)), wire_(std::move(other.wire_)) {
    other.readFd_ = other.writeFd_ = -1;
    other.child_ = -1;
}

Line::~Line() {
    if (readFd_ > 2) close(readFd_);
    if (writeFd_ > 2 && writeFd_ != readFd_) close(writeFd_);
    if (child_ > 0) {
        // The command sees the line end and has a moment to finish on its
        // own (a remote zarvane writing its result, ssh closing its session)
        // before it is told to stop.
        for (int waited = 0; waited < kChildGraceMs; waited += 10) {
            if (waitpid(child_, nullptr, WNOHANG) == child_) return;
            usleep(10000);
        }
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
    }
}

std::optional<Line> Line::Open(const std::string& text, const LineOptions& options, std::string& error) {
    signal(SIGPIPE, SIG_IGN);
    auto spec = ParseLineSpec(text, error);
    if (!spec) return std::nullopt;
    if (!options.listen.allow.empty() && spec->kind != LineSpec::Kind::Listen) {
        error = "--allow is for listening lines (listen: and telnet-listen:)";
        return std::nullopt;
    }
    switch (spec->kind) {
        case LineSpec::Kind::Stdio:
            return Line(STDIN_FILENO, STDOUT_FILENO, -1);
        case LineSpec::Kind::Descriptor:
            if (fcntl(spec->fd, F_GETFD) < 0) {
                error = "no open descriptor " + std::to_string(spec->fd);
                return std::nullopt;
            }
            return Line(spec->fd, spec->fd, -1);
        case LineSpec::Kind::Exec: {
            int fd = -1;
            pid_t child = -1;
            if (!Spawn(spec->path, fd, child, error)) return std::nullopt;
            return Line(fd, fd, child);
        }
        case LineSpec::Kind::Connect:
        case LineSpec::Kind::Listen: {
            int fd = spec->kind == LineSpec::Kind::Connect ? ConnectTcp(spec->host, spec->port, error)
                                                           : AcceptTcp(spec->host, spec->port, options.listen, error);
            if (fd < 0) return std::nullopt;
            if (spec->kind == LineSpec::Kind::Connect && options.listen.note)
                options.listen.note("connected to " + spec->host + ":" + spec->port);
            Line line(fd, fd, -1);
            if (spec->telnet) {
                line.telnet_ = std::make_unique<TelnetCodec>();
                std::vector<uint8_t> opening = line.telnet_->Opening();
                line.wire_.Append(opening.data(), opening.size());
            }
            return line;
        }
        case LineSpec::Kind::Device: {
            SerialOptions serial{spec->rate, options.rtsCts, options.local};
            int fd = OpenSerialDevice(spec->path, serial, error);
            if (fd < 0) return std::nullopt;
            Line line(fd, fd, -1);
            line.device_ = true;
            line.local_ = options.local || !ReadModemLines(fd);
            line.rtsCts_ = options.rtsCts;
            line.deviceRate_ = spec->rate != 0 ? spec->rate : DeviceRate(fd);
            return line;
        }
    }
    return std::nullopt;
}

bool Line::Pump() {
    auto now = std::chrono::steady_clock::now();
    bool moved = ReadIfDue(now);
    // A line found full is written to again once a wait saw it take bytes,
    // or after a while for a host too busy to wait.
    if (!writable_ && now >= nextWriteAt_) writable_ = true;
    bool tried = writable_;
    while (!lost_ && writable_ && WriteSome()) moved = true;
    if (tried && !writable_) nextWriteAt_ = now + kWriteRetryInterval;
    WatchModem();
    return moved;
}

bool Line::PumpIn() {
    bool moved = ReadIfDue(std::chrono::steady_clock::now());
    WatchModem();
    return moved;
}

bool Line::ReadIfDue(std::chrono::steady_clock::time_point now) {
    // After a read that found nothing the line is read again only once a
    // wait saw it readable or a fraction of a millisecond has passed: the
    // module and the host loop ask far more often than bytes come.
    if (!readable_ && now < nextReadAt_) return false;
    if (ReceiveRoom() == 0) return false;
    bool moved = ReadSome();
    // The read took all there was.
    readable_ = false;
    nextReadAt_ = now + kReadRetryInterval;
    return moved;
}

size_t Line::ReceiveRoom() const { return kReceiveLimit - std::min(rxBuffer_.size(), kReceiveLimit); }

bool Line::ReadSome() {
    bool moved = false;
    uint8_t chunk[16384];
    while (!lost_ && ReceiveRoom() > 0) {
        size_t wanted = std::min(sizeof chunk, ReceiveRoom());
        ssize_t n = read(readFd_, chunk, wanted);
        if (n > 0) {
            Received(chunk, static_cast<size_t>(n));
            moved = true;
            if (static_cast<size_t>(n) < wanted) break;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lost_ = true;
        break;
    }
    return moved;
}

void Line::Received(const uint8_t* data, size_t count) {
    receivedTotal_ += count;
    if (!telnet_) {
        rxBuffer_.Append(data, count);
        return;
    }
    std::vector<uint8_t> decoded;
    std::vector<uint8_t> replies;
    telnet_->Decode(data, count, decoded, replies);
    rxBuffer_.Append(decoded.data(), decoded.size());
    wire_.Append(replies.data(), replies.size());
    if (wire_.size() > kWireLimit) {
        lost_ = true;
        wire_.Clear();
        txQueue_.Clear();
    }
}

// One write to the line; true when bytes left.
bool Line::WriteSome() {
    ByteQueue* source = &txQueue_;
    if (telnet_) {
        // Encoded bytes go out before more data is encoded, so a flush of
        // the data queue never cuts an escape in half.
        if (wire_.empty() && !txQueue_.empty()) {
            std::vector<uint8_t> encoded;
            size_t n = std::min<size_t>(txQueue_.size(), 8192);
            telnet_->Encode(txQueue_.data(), n, encoded);
            txQueue_.Drop(n);
            wire_.Append(encoded.data(), encoded.size());
        }
        source = &wire_;
    }
    if (source->empty()) return false;
    size_t wanted = source->size();
    ssize_t written = write(writeFd_, source->data(), wanted);
    if (written > 0) {
        source->Drop(static_cast<size_t>(written));
        // A short write filled the line: the next try waits for it to say
        // it has room again.
        if (static_cast<size_t>(written) < wanted) writable_ = false;
        return true;
    }
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lost_ = true;
    if (written < 0 && errno != EINTR) writable_ = false;
    return false;
}

void Line::Wait(int milliseconds, int extraFd) { WaitMicroseconds(milliseconds * 1000, extraFd); }

void Line::WaitMicroseconds(int microseconds, int extraFd) { Poll(microseconds, extraFd, true); }

void Line::Gather(int microseconds, int extraFd) {
    Poll(microseconds, extraFd, false);
    // Not looked at, but bytes are expected: the next read is not put off.
    readable_ = true;
}

void Line::Poll(int microseconds, int extraFd, bool watchInput) {
    pollfd fds[3];
    nfds_t count = 0;
    if (!lost_) {
        bool pending = !(txQueue_.empty() && wire_.empty());
        auto out = static_cast<short>(pending ? POLLOUT : 0);
        // A full receive buffer is not added to: only the module taking
        // from it, or the wait's end, matters then.
        auto in = static_cast<short>(watchInput && ReceiveRoom() > 0 ? POLLIN : 0);
        if (writeFd_ == readFd_) {
            fds[count++] = {readFd_, static_cast<short>(in | out), 0};
        } else {
            fds[count++] = {readFd_, in, 0};
            fds[count++] = {writeFd_, out, 0};
        }
    }
    nfds_t lineFds = count;
    if (extraFd >= 0) fds[count++] = {extraFd, POLLIN, 0};
    timespec timeout{microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000};
    int ready = ppoll(fds, count, &timeout, nullptr);
    if (lineFds > 0 && ready >= 0) {
        // What the wait saw, or did not see, of the line: a wait that
        // looked for input or room and ended without it puts off the
        // next read or write as one that found nothing does.
        auto after = std::chrono::steady_clock::now();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            readable_ = true;
        } else if (fds[0].events & POLLIN) {
            readable_ = false;
            nextReadAt_ = after + kReadRetryInterval;
        }
        if (fds[lineFds - 1].revents & (POLLOUT | POLLHUP | POLLERR)) {
            writable_ = true;
        } else if (fds[lineFds - 1].events & POLLOUT) {
            writable_ = false;
            nextWriteAt_ = after + kWriteRetryInterval;
        }
    }
}

size_t Line::Take(uint8_t* buffer, size_t count) { return rxBuffer_.Take(buffer, count); }

void Line::Unread(const uint8_t* data, size_t count) {
    ByteQueue later = std::move(rxBuffer_);
    rxBuffer_.Clear();
    rxBuffer_.Append(data, count);
    rxBuffer_.Append(later.data(), later.size());
}

size_t Line::Queue(const uint8_t* data, size_t count) {
    if (lost_) return count;
    size_t room = comBuffer > txQueue_.size() ? comBuffer - txQueue_.size() : 0;
    size_t n = std::min(count, room);
    txQueue_.Append(data, n);
    return n;
}

size_t Line::unsent() const {
    // Nothing waits to go on a line that is gone: a module draining its
    // output before it ends must not wait for bytes that never can.
    if (lost_) return 0;
    return txQueue_.size() + wire_.size() + KernelUnsent();
}

size_t Line::KernelUnsent() const {
    if (!kernelCounts_) return 0;
    int kernel = 0;
    // A tty says how much it has not sent yet. A socket is asked for what
    // it has not sent at all, not what the peer has not acknowledged: a
    // delayed TCP acknowledgement would look like a full queue for tens of
    // milliseconds. A pipe answers neither and counts as sent; it is not
    // asked again, since the module asks for the queue many times a block.
    unsigned long request = socket_ ? static_cast<unsigned long>(SIOCOUTQNSD) : static_cast<unsigned long>(TIOCOUTQ);
    if (ioctl(writeFd_, request, &kernel) != 0) {
        if (errno == ENOTTY || errno == EINVAL || errno == EOPNOTSUPP) kernelCounts_ = false;
        return 0;
    }
    return kernel > 0 ? static_cast<size_t>(kernel) : 0;
}

void Line::WatchModem() {
    if (!device_ || lost_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - modemReadAt_ < kModemPollInterval) return;
    modemReadAt_ = now;
    auto lines = ReadModemLines(readFd_);
    if (!lines) return;
    // Output is held by CTS only where the driver obeys it.
    ctsHeld_ = rtsCts_ && !lines->cts;
    if (!local_ && !lines->dcd) lost_ = true;
}

bool Line::HeldByCts() {
    WatchModem();
    return ctsHeld_;
}

void Line::ReleaseXoff() {
    if (device_) zarvane::ReleaseXoff(writeFd_);
}

void Line::RaiseRts() {
    if (device_) zarvane::RaiseRts(writeFd_);
}

}  // namespace zarvane
