#include "relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zvlinesim {

namespace {

using namespace std::chrono_literals;

constexpr size_t kReadChunk = 256 * 1024;
// A pty is hung up only once its program has read what was delivered (a
// hang-up flushes the unread input), but not later than this.
constexpr auto kPtyReadGrace = 2s;
// The kernel moves bytes into a pty's input a little after the write; the
// input queue counts only after this pause.
constexpr auto kPtySettle = 20ms;
constexpr auto kPtyRecheck = 10ms;

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

// One direction of the run: its two ends and the simulated line between.
struct Path {
    Endpoint& from;
    Endpoint& to;
    LineDirection line;
    bool sourceEnded = false;       // the sender sent end of file or went away
    bool finished = false;          // the receiver has been told the end
    bool carrierLost = false;
    std::optional<Time> lastWrite;  // when bytes last went to the receiver
};

class Relay {
public:
    Relay(Endpoint& a, Endpoint& b, const RunSettings& settings, Time start)
        : a_(a),
          b_(b),
          paths_{Path{.from = a, .to = b, .line = LineDirection(settings.ab, settings.seed, 0, start), .lastWrite = {}},
                 Path{.from = b, .to = a, .line = LineDirection(settings.ba, settings.seed, 1, start), .lastWrite = {}}},
          start_(start),
          buffer_(kReadChunk) {
        if (settings.timeout) deadline_ = start + *settings.timeout;
    }

    RunResult Run();

private:
    bool Wait(Time now);
    void HandleSignals();
    void Read(Path& path, Time now);
    void Write(Path& path, Time now);
    void NoticeEnds(Time now);
    bool EndedFor(const Endpoint& endpoint, const Path& outgoing) const;
    bool Over() const;
    void HangUpLine(EndReason reason);
    void KillChildren(int signal);
    void ReapChildren();
    void Fail(const std::string& error);

    Endpoint& a_;
    Endpoint& b_;
    std::array<Path, 2> paths_;
    Time start_;
    std::optional<Time> deadline_;
    std::optional<Time> recheck_;  // a pty waits to be hung up
    std::vector<uint8_t> buffer_;
    int signalFd_ = -1;
    bool stopping_ = false;        // the line has been hung up
    RunResult result_;
};

RunResult Relay::Run() {
    sigset_t signals = StopSignals();
    signalFd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0) {
        Fail(std::string("cannot watch signals: ") + std::strerror(errno));
        for (Endpoint* endpoint : {&a_, &b_}) {
            int status = 0;
            if (endpoint->child() > 0 && waitpid(endpoint->child(), &status, 0) > 0) endpoint->ChildEnded(status);
        }
    }
    while (signalFd_ >= 0) {
        Time now = Clock::now();
        for (Path& path : paths_) path.line.Advance(now);
        NoticeEnds(now);
        if (Over()) break;
        if (deadline_ && now >= *deadline_) {
            HangUpLine(EndReason::Timeout);
            result_.reason = EndReason::Timeout;
            KillChildren(SIGKILL);
            deadline_.reset();
            continue;
        }
        if (!Wait(now)) break;
    }
    if (signalFd_ >= 0) close(signalFd_);
    result_.elapsed = Clock::now() - start_;
    for (size_t i = 0; i < paths_.size(); ++i) {
        DirectionResult& direction = i == 0 ? result_.ab : result_.ba;
        direction.counts = paths_[i].line.counts();
        direction.carrierLost = paths_[i].carrierLost;
    }
    return result_;
}

// Sleeps until something can move, then moves it. False when the loop must
// end at once.
bool Relay::Wait(Time now) {
    struct Watch {
        enum What { Signals, Accept, Readable, Writable } what;
        Endpoint* endpoint;
        Path* path;
    };
    std::vector<pollfd> fds;
    std::vector<Watch> watches;
    auto watch = [&](int fd, short events, Watch w) {
        fds.push_back({fd, events, 0});
        watches.push_back(w);
    };
    if (signalFd_ >= 0) watch(signalFd_, POLLIN, {Watch::Signals, nullptr, nullptr});
    for (Endpoint* endpoint : {&a_, &b_}) {
        if (endpoint->listenFd() >= 0) watch(endpoint->listenFd(), POLLIN, {Watch::Accept, endpoint, nullptr});
    }
    for (Path& path : paths_) {
        if (!path.sourceEnded && path.from.readFd() >= 0 && path.line.TakesMore())
            watch(path.from.readFd(), POLLIN, {Watch::Readable, nullptr, &path});
        if (path.to.writeFd() >= 0 && !path.line.Arrived().empty())
            watch(path.to.writeFd(), POLLOUT, {Watch::Writable, nullptr, &path});
    }

    std::optional<Time> wake = deadline_;
    auto consider = [&wake](std::optional<Time> t) {
        if (t) wake = wake ? std::min(*wake, *t) : *t;
    };
    for (Path& path : paths_) consider(path.line.NextChange());
    consider(recheck_);
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (wake) {
        auto left = std::max<Clock::duration>(*wake - now, Clock::duration::zero());
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = seconds.count();
        timeout.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count();
        timeoutPointer = &timeout;
    }
    if (ppoll(fds.data(), fds.size(), timeoutPointer, nullptr) < 0) {
        if (errno == EINTR) return true;
        Fail(std::string("poll failed: ") + std::strerror(errno));
        return false;
    }

    now = Clock::now();
    for (Path& path : paths_) path.line.Advance(now);
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const Watch& w = watches[i];
        if (w.what == Watch::Signals) {
            HandleSignals();
        } else if (w.what == Watch::Accept) {
            std::string error;
            if (w.endpoint->listenFd() >= 0 && !w.endpoint->AcceptConnection(error)) {
                Fail(error);
                return true;
            }
        } else if (w.what == Watch::Readable) {
            Read(*w.path, now);
        }
    }
    // Writing whatever has arrived, without waiting to be told the receiver
    // is ready, saves a round through ppoll() for every chunk; a full
    // receiver just answers EAGAIN.
    for (Path& path : paths_) Write(path, now);
    return true;
}

void Relay::HandleSignals() {
    signalfd_siginfo info;
    while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) continue;
        if (!stopping_ || result_.reason != EndReason::Signal) {
            HangUpLine(EndReason::Signal);
            result_.reason = EndReason::Signal;
            result_.signal = static_cast<int>(info.ssi_signo);
            KillChildren(SIGTERM);
        } else {
            // A second stop signal does not wait for the commands.
            KillChildren(SIGKILL);
        }
    }
    ReapChildren();
}

void Relay::Read(Path& path, Time now) {
    size_t room = std::min(path.line.Room(), buffer_.size());
    if (room == 0 || path.from.readFd() < 0) return;
    ssize_t n = read(path.from.readFd(), buffer_.data(), room);
    if (n > 0) {
        path.line.Send({buffer_.data(), static_cast<size_t>(n)}, now);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // End of file, or an error that ends the sender just as well.
        path.sourceEnded = true;
        path.line.EndOfSending();
        path.from.EndOutput();
    }
}

void Relay::Write(Path& path, Time now) {
    std::span<const uint8_t> arrived = path.line.Arrived();
    if (arrived.empty() || path.to.writeFd() < 0) return;
    ssize_t n = write(path.to.writeFd(), arrived.data(), arrived.size());
    if (n > 0) {
        path.line.Take(static_cast<size_t>(n));
        path.lastWrite = now;
        if (path.line.CarrierLost()) {
            path.carrierLost = true;
            HangUpLine(EndReason::CarrierLost);
        }
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The receiver closed its input: what comes for it is dropped, and
        // its sender may go on sending.
        path.line.ReceiverGone();
        path.to.EndInput();
    }
}

// Passes each sender's end on to its receiver once the line has carried
// everything before it.
void Relay::NoticeEnds(Time now) {
    recheck_.reset();
    // Ending one path can end the other (a hung-up pty sends no more), so
    // this goes round until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (Path& path : paths_) {
            if (!path.sourceEnded && path.from.readFd() < 0 && path.from.listenFd() < 0) {
                // Hung up: a sender without a line has ended.
                path.sourceEnded = true;
                path.line.EndOfSending();
            }
            if (path.finished || !path.sourceEnded || !path.line.Finished()) continue;
            if (path.to.kind() == EndpointSpec::Kind::Pty && path.to.writeFd() >= 0) {
                if (!EndedFor(path.from, path)) continue;
                Time written = path.lastWrite.value_or(start_);
                bool read = path.to.UnreadInput() == 0 && now - written >= kPtySettle;
                if (!read && now - written < kPtyReadGrace) {
                    recheck_ = now + kPtyRecheck;
                    continue;
                }
            }
            path.to.EndInput();
            path.finished = true;
            changed = true;
        }
    }
}

// Whether an endpoint has ended altogether; outgoing is the path it sends
// on.
bool Relay::EndedFor(const Endpoint& endpoint, const Path& outgoing) const {
    switch (endpoint.kind()) {
        case EndpointSpec::Kind::Exec: return endpoint.exitStatus().has_value() && outgoing.sourceEnded;
        case EndpointSpec::Kind::Pty: return endpoint.readFd() < 0;
        case EndpointSpec::Kind::Connect:
        case EndpointSpec::Kind::Listen: return outgoing.sourceEnded;
    }
    return true;
}

bool Relay::Over() const {
    for (const Endpoint* endpoint : {&a_, &b_}) {
        if (endpoint->child() > 0 && !endpoint->exitStatus()) return false;
    }
    if (stopping_) return true;
    return paths_[0].finished && paths_[1].finished && EndedFor(a_, paths_[0]) && EndedFor(b_, paths_[1]);
}

void Relay::HangUpLine(EndReason reason) {
    if (stopping_) return;
    stopping_ = true;
    result_.reason = reason;
    for (Path& path : paths_) {
        path.line.HangUp();
        path.sourceEnded = true;
        path.finished = true;
    }
    a_.HangUp();
    b_.HangUp();
}

// Signals each command's whole process group: the shell, and what it runs.
void Relay::KillChildren(int signal) {
    for (const Endpoint* endpoint : {&a_, &b_}) {
        if (endpoint->child() > 0 && !endpoint->exitStatus()) kill(-endpoint->child(), signal);
    }
}

void Relay::ReapChildren() {
    for (Endpoint* endpoint : {&a_, &b_}) {
        int status = 0;
        if (endpoint->child() > 0 && !endpoint->exitStatus() && waitpid(endpoint->child(), &status, WNOHANG) > 0)
            endpoint->ChildEnded(status);
    }
}

void Relay::Fail(const std::string& error) {
    HangUpLine(EndReason::Error);
    result_.reason = EndReason::Error;
    result_.error = error;
    KillChildren(SIGKILL);
}

}  // namespace

void PrepareSignals() {
    sigset_t signals = StopSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

RunResult RunLine(Endpoint& a, Endpoint& b, const RunSettings& settings) {
    Relay relay(a, b, settings, Clock::now());
    return relay.Run();
}

int ExitStatus(const RunResult& result, const Endpoint& a, const Endpoint& b) {
    switch (result.reason) {
        case EndReason::Timeout: return 124;
        case EndReason::Signal: return 128 + result.signal;
        case EndReason::Error: return 3;
        case EndReason::Finished:
        case EndReason::CarrierLost: break;
    }
    for (const Endpoint* endpoint : {&a, &b}) {
        if (endpoint->exitStatus().value_or(0) != 0) return *endpoint->exitStatus();
    }
    return 0;
}

}  // namespace zvlinesim
