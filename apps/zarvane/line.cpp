/*
 * Opens the byte stream a transfer runs over from a text spec, and moves bytes between it and two
 * in-memory queues. Open picks the form by its prefix, gets a descriptor ready for use and hands
 * it to a Line, which makes it nonblocking. From then on Take and Queue touch memory only; Pump
 * does the reading and writing, so a caller has to keep calling it, with Wait in between to avoid
 * spinning. Once Pump sets lost_, nothing clears it, and both Pump and Wait return at once.
 */
#include "line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarvane {

namespace {

// F_SETFL replaces the status flags, so the current ones are read first and kept. Pump reads until
// the descriptor would block and needs this to get out of its loop.
void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Splits at the last colon, so the host may contain colons itself: "::1:8080" gives host "::1" and
// port "8080". Text without a colon is all port, and the host is the caller's default.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port, const char* defaultHost) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = defaultHost;
        port = text;
    } else {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    return !port.empty();
}

int Connect(const std::string& target, std::string& error) {
    std::string host, port;
    if (!SplitHostPort(target, host, port, "localhost")) {
        error = "tcp: needs HOST:PORT";
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in order until one connects; fd goes back to -1 after a
    // refusal, which keeps the loop going. error can hold an earlier address's failure even when a
    // later one succeeds, so callers must go by the descriptor.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = std::string("cannot connect to ") + target + ": " + std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

int Listen(const std::string& target, std::string& error) {
    std::string host, port;
    if (!SplitHostPort(target, host, port, "0.0.0.0")) {
        error = "listen: needs [HOST:]PORT";
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return -1;
    }
    int server = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    int one = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (server < 0 || bind(server, found->ai_addr, found->ai_addrlen) != 0 || listen(server, 1) != 0) {
        error = "cannot listen on " + target + ": " + std::strerror(errno);
        freeaddrinfo(found);
        if (server >= 0) close(server);
        return -1;
    }
    freeaddrinfo(found);
    // Blocks until a peer connects. The listening socket is closed right after, so one Open takes
    // one connection.
    int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) error = std::string("accept failed: ") + std::strerror(errno);
    close(server);
    return fd;
}

speed_t SpeedCode(unsigned rate) {
    switch (rate) {
        case 300: return B300;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

// A serial device or pty, raw 8N1; PATH or PATH:RATE.
int OpenDevice(const std::string& spec, unsigned& rate, std::string& error) {
    std::string path = spec;
    size_t colon = spec.rfind(':');
    // The tail is a rate only when it is nonempty and all digits; other colons stay in the path.
    // "/dev/ttyS0:9600" opens /dev/ttyS0 at 9600, while "/dev/a:1.0" is opened as it stands.
    if (colon != std::string::npos && colon + 1 < spec.size() &&
        spec.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        path = spec.substr(0, colon);
        rate = static_cast<unsigned>(std::stoul(spec.substr(colon + 1)));
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error = path + " is not a serial device or pty";
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN 1 an empty nonblocking read fails with EAGAIN. With VMIN 0 it could return 0,
    // which Pump takes for the far end being gone.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // Rate 0 leaves the device at its present speed. B0 is SpeedCode's mark for a rate it does not
    // know; termios reads B0 as a hangup request, so it must not reach the settings.
    if (rate != 0) {
        speed_t code = SpeedCode(rate);
        if (code == B0) {
            error = "unsupported rate " + std::to_string(rate);
            close(fd);
            return -1;
        }
        cfsetispeed(&tio, code);
        cfsetospeed(&tio, code);
    }
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

}  // namespace

Line::Line(int readFd, int writeFd, pid_t child) : readFd_(readFd), writeFd_(writeFd), child_(child) {
    NonBlocking(readFd_);
    if (writeFd_ != readFd_) NonBlocking(writeFd_);
}

Line::Line(Line&& other) noexcept
    : comBuffer(other.comBuffer), readFd_(other.readFd_), writeFd_(other.writeFd_), child_(other.child_),
      lost_(other.lost_), rxBuffer_(std::move(other.rxBuffer_)), txQueue_(std::move(other.txQueue_)) {
    // The source is destroyed too, as when Open's temporary moves into the optional. Without these
    // resets its destructor would close the descriptors and stop the child that the new Line now
    // holds.
    other.readFd_ = other.writeFd_ = -1;
    other.child_ = -1;
}

Line::~Line() {
    // Descriptors 0 to 2 belong to the whole process and stay open. When both directions share one
    // descriptor it is closed once, since a second close could hit a number already reused.
    if (readFd_ > 2) close(readFd_);
    if (writeFd_ > 2 && writeFd_ != readFd_) close(writeFd_);
    if (child_ > 0) {
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
    }
}

std::optional<Line> Line::Open(const std::string& spec, std::string& error) {
    // Holds for the whole process. Writing to a closed peer then fails with EPIPE, which Pump
    // turns into lost_, instead of killing the program.
    signal(SIGPIPE, SIG_IGN);
    if (spec == "stdio") return Line(STDIN_FILENO, STDOUT_FILENO, -1);
    if (spec.rfind("fd:", 0) == 0) {
        int fd = std::atoi(spec.c_str() + 3);
        if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
            error = "no open descriptor " + spec.substr(3);
            return std::nullopt;
        }
        return Line(fd, fd, -1);
    }
    if (spec.rfind("tcp:", 0) == 0) {
        int fd = Connect(spec.substr(4), error);
        if (fd < 0) return std::nullopt;
        return Line(fd, fd, -1);
    }
    if (spec.rfind("listen:", 0) == 0) {
        int fd = Listen(spec.substr(7), error);
        if (fd < 0) return std::nullopt;
        return Line(fd, fd, -1);
    }
    if (spec.rfind("exec:", 0) == 0) {
        // The user's own command line is the job here: it runs as given.
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            error = std::string("cannot make a socket pair: ") + std::strerror(errno);
            return std::nullopt;
        }
        pid_t child = fork();
        if (child == 0) {
            // dup2 leaves close-on-exec off on the copies, so descriptors 0 and 1 survive execl
            // while both original ends of the pair close.
            dup2(pair[1], STDIN_FILENO);
            dup2(pair[1], STDOUT_FILENO);
            execl("/bin/sh", "sh", "-c", spec.c_str() + 5, static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must drop its copy of the child's end; while it is open, read on pair[0]
        // would not report end of file when the command exits.
        close(pair[1]);
        if (child < 0) {
            close(pair[0]);
            error = std::string("cannot start the command: ") + std::strerror(errno);
            return std::nullopt;
        }
        return Line(pair[0], pair[0], child);
    }
    if (!spec.empty() && spec.front() == '/') {
        unsigned rate = 0;
        int fd = OpenDevice(spec, rate, error);
        if (fd < 0) return std::nullopt;
        return Line(fd, fd, -1);
    }
    error = "unknown line '" + spec +
            "' (use DEVICE[:RATE], exec:COMMAND, tcp:HOST:PORT, listen:[HOST:]PORT, stdio or fd:N)";
    return std::nullopt;
}

bool Line::Pump() {
    bool moved = false;
    uint8_t chunk[4096];
    while (!lost_) {
        ssize_t n = read(readFd_, chunk, sizeof chunk);
        if (n > 0) {
            rxBuffer_.insert(rxBuffer_.end(), chunk, chunk + n);
            moved = true;
            continue;
        }
        // Zero bytes means end of file. EAGAIN only says nothing is waiting, and after EINTR the
        // next Pump tries again; other errors lose the line.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lost_ = true;
        break;
    }
    // Skipped when the read above lost the line, so queued bytes then stay in txQueue_. Only what
    // write accepted is erased: if it takes 1000 of 4096 bytes, the other 3096 remain at the
    // front, in order.
    while (!txQueue_.empty() && !lost_) {
        size_t n = std::min(txQueue_.size(), sizeof chunk);
        std::copy_n(txQueue_.begin(), n, chunk);
        ssize_t written = write(writeFd_, chunk, n);
        if (written > 0) {
            txQueue_.erase(txQueue_.begin(), txQueue_.begin() + written);
            moved = true;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) lost_ = true;
        break;
    }
    return moved;
}

void Line::Wait(int milliseconds) {
    if (lost_) return;
    // POLLOUT is asked for only with bytes queued. An idle line is nearly always writable, so poll
    // would otherwise return at once and the wait would be none.
    auto out = static_cast<short>(txQueue_.empty() ? 0 : POLLOUT);
    if (writeFd_ == readFd_) {
        pollfd fd{readFd_, static_cast<short>(POLLIN | out), 0};
        poll(&fd, 1, milliseconds);
        return;
    }
    pollfd fds[2] = {{readFd_, POLLIN, 0}, {writeFd_, out, 0}};
    poll(fds, 2, milliseconds);
}

size_t Line::Take(uint8_t* buffer, size_t count) {
    size_t n = std::min(count, rxBuffer_.size());
    std::copy_n(rxBuffer_.begin(), n, buffer);
    rxBuffer_.erase(rxBuffer_.begin(), rxBuffer_.begin() + static_cast<long>(n));
    return n;
}

size_t Line::Queue(const uint8_t* data, size_t count) {
    // comBuffer is public and can be set below what is already queued; the test keeps the unsigned
    // subtraction from wrapping. With 16384 and 16000 bytes queued, a call with 1000 takes 384 and
    // returns that, and the caller must offer the rest again.
    size_t room = comBuffer > txQueue_.size() ? comBuffer - txQueue_.size() : 0;
    size_t n = std::min(count, room);
    txQueue_.insert(txQueue_.end(), data, data + n);
    return n;
}

}  // namespace zarvane
