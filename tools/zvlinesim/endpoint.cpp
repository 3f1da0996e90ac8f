/*
 * Turns an endpoint spec into non-blocking descriptors and later closes them. Open picks one of
 * four set-up methods by kind; each fills readFd_ and writeFd_, except that a listener fills only
 * listenFd_ until AcceptConnection replaces it with the connected socket. A pty or socket keeps
 * one descriptor in both fields, and CloseRead and CloseWrite compare the two so that it is closed
 * once. Closed fields go back to -1, which is also how the methods tell that there is nothing left
 * to do.
 */
#include "endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zvlinesim {

namespace {

// Big pipes mean fewer, larger reads and writes at unlimited rate.
constexpr int kPipeSize = 1 << 20;

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Resets the caller's field to -1, so a second call does nothing. The destructor relies on this:
// HangUp has already been through listenFd_ by then.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads errno, so it has to run before a close() or other call that could change it; the failure
// paths here build their message first and clean up afterwards.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string AddressText(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST], port[NI_MAXSERV];
    if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    std::string text = host;
    // An IPv6 host has colons of its own; brackets keep the port apart, so ::1 with port 8080
    // becomes [::1]:8080.
    if (text.find(':') != std::string::npos) text = "[" + text + "]";
    return text + ":" + port;
}

// Frees the getaddrinfo result on every return path of Connect and Listen, including the early
// ones on success.
struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first) freeaddrinfo(first);
    }
};

// The addresses of host:port, for connecting or (passive) for listening.
bool Resolve(const std::string& host, const std::string& port, bool passive, AddressList& addresses,
             std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (passive) hints.ai_flags = AI_PASSIVE;
    // getaddrinfo reports failure through its own codes, not errno, hence gai_strerror instead of
    // SystemError.
    if (int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses.first); failed != 0) {
        error = "cannot find " + host + ": " + gai_strerror(failed);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Endpoint> Endpoint::Open(const EndpointSpec& spec, bool smallOutput, std::string& error) {
    std::unique_ptr<Endpoint> endpoint(new Endpoint(spec.kind));
    bool opened = false;
    switch (spec.kind) {
        case EndpointSpec::Kind::Exec: opened = endpoint->Spawn(spec.command, smallOutput, error); break;
        case EndpointSpec::Kind::Pty: opened = endpoint->MakePty(error); break;
        case EndpointSpec::Kind::Connect: opened = endpoint->Connect(spec.host, spec.port, error); break;
        case EndpointSpec::Kind::Listen: opened = endpoint->Listen(spec.host, spec.port, error); break;
    }
    // Dropping the half-made endpoint runs its destructor, which closes whatever the failed method
    // had already stored.
    if (!opened) return nullptr;
    return endpoint;
}

Endpoint::~Endpoint() {
    HangUp();
    CloseFd(listenFd_);
}

// The user's own command line runs as given, through the shell.
bool Endpoint::Spawn(const std::string& command, bool smallOutput, std::string& error) {
    int toChild[2], fromChild[2];
    // Close-on-exec leaves the command only the copies that dup2 puts on its stdin and stdout. If
    // it also inherited the write end of its own input pipe, it would never see end of file.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        error = SystemError("cannot make a pipe");
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        error = SystemError("cannot make a pipe");
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    fcntl(toChild[1], F_SETPIPE_SZ, kPipeSize);
    // The kernel makes a pipe at least one page.
    fcntl(fromChild[0], F_SETPIPE_SZ, smallOutput ? 1 : kPipeSize);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // The command starts with the signal state a shell would give it, not
    // the simulator's blocked and ignored signals, and in a process group of
    // its own, so that stopping it reaches whatever the shell started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An exec keeps ignored signals ignored and the signal mask as it was, so both have to be
    // reset explicitly.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The attributes set above count only if their flag is given here. Process group 0 means a new
    // group numbered after the child itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    int failed = posix_spawn(&child_, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends must be closed here: while this process held fromChild[1], reading the
    // output would never reach end of file, and while it held toChild[0], writing to an ended
    // command would not fail.
    close(toChild[0]);
    close(fromChild[1]);
    // posix_spawn returns the error number itself. Only a failure to start the shell shows up
    // here; a command the shell cannot find ends later with exit status 127.
    if (failed != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        // The pid is unspecified after a failed spawn, so the field goes back to the value that
        // means no process.
        child_ = -1;
        error = std::string("cannot start /bin/sh: ") + std::strerror(failed);
        return false;
    }
    writeFd_ = toChild[1];
    readFd_ = fromChild[0];
    NonBlocking(writeFd_);
    NonBlocking(readFd_);
    return true;
}

bool Endpoint::MakePty(std::string& error) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        error = SystemError("cannot make a pty");
        return false;
    }
    char path[256];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
        error = SystemError("cannot set the pty up");
        close(master);
        return false;
    }
    // Holding the slave open keeps the master from seeing a hang-up before
    // the program has opened the device, and between two opens of it.
    int slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        error = SystemError(std::string("cannot open ") + path);
        if (slave >= 0) close(slave);
        close(master);
        return false;
    }
    // Raw mode stops the terminal layer from echoing bytes back, translating line ends or acting
    // on control characters, any of which would alter the data on the line.
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    NonBlocking(master);
    readFd_ = writeFd_ = master;
    slaveFd_ = slave;
    address_ = path;
    return true;
}

// Tries the resolved addresses in order and keeps the first that connects. An earlier failed
// attempt leaves its message in error even when a later one succeeds, so callers must go by the
// return value.
bool Endpoint::Connect(const std::string& host, const std::string& port, std::string& error) {
    AddressList addresses;
    if (!Resolve(host, port, false, addresses, error)) return false;
    for (addrinfo* a = addresses.first; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // The socket is still blocking here, so connect waits for the outcome; it becomes
        // non-blocking only once connected.
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            // The simulator paces the bytes itself; the socket must not hold
            // them back.
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            NonBlocking(fd);
            readFd_ = writeFd_ = fd;
            return true;
        }
        error = SystemError("cannot connect to " + host + ":" + port);
        close(fd);
    }
    // An error still empty means that no connect was tried because socket() failed each time;
    // errno then comes from the last of those calls.
    if (error.empty()) error = SystemError("cannot connect to " + host + ":" + port);
    return false;
}

bool Endpoint::Listen(const std::string& host, const std::string& port, std::string& error) {
    AddressList addresses;
    if (!Resolve(host, port, true, addresses, error)) return false;
    for (addrinfo* a = addresses.first; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        // Allows binding again while old connections on the port are still in TIME_WAIT, as after
        // a quick restart.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) {
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            // With port 0 the kernel picks the port at bind, so the real address has to be asked
            // for rather than copied from the spec.
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
            address_ = AddressText(reinterpret_cast<sockaddr*>(&bound), length);
            listenFd_ = fd;
            return true;
        }
        error = SystemError("cannot listen on " + host + ":" + port);
        close(fd);
    }
    if (error.empty()) error = SystemError("cannot listen on " + host + ":" + port);
    return false;
}

// True does not mean connected: if the peer gave up or nothing is waiting, the listener stays open
// and readFd_ stays -1, and the call can be repeated.
bool Endpoint::AcceptConnection(std::string& error) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return true;
        error = SystemError("cannot accept a connection on " + address_);
        return false;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // One connection is all this end takes, so the listener goes as soon as it is there.
    CloseFd(listenFd_);
    readFd_ = writeFd_ = fd;
    return true;
}

void Endpoint::EndInput() {
    if (writeFd_ < 0) return;
    switch (kind_) {
        case EndpointSpec::Kind::Exec: CloseWrite(); break;
        case EndpointSpec::Kind::Pty: HangUp(); break;
        case EndpointSpec::Kind::Connect:
        case EndpointSpec::Kind::Listen:
            // The read side still holds this socket, so CloseWrite alone would only forget the
            // descriptor; shutdown is what sends the peer its end of file.
            shutdown(writeFd_, SHUT_WR);
            CloseWrite();
            break;
    }
}

void Endpoint::EndOutput() { CloseRead(); }

void Endpoint::HangUp() {
    CloseRead();
    CloseWrite();
    CloseFd(slaveFd_);
    CloseFd(listenFd_);
}

// Asks the slave side, whose input queue holds what was written to the master. Gives 0 for other
// kinds and after a hang-up, when slaveFd_ is -1.
size_t Endpoint::UnreadInput() const {
    int unread = 0;
    if (slaveFd_ < 0 || ioctl(slaveFd_, TIOCINQ, &unread) != 0 || unread < 0) return 0;
    return static_cast<size_t>(unread);
}

// Expects the status of a process that has ended, not one that was stopped. SIGTERM, signal 15, is
// recorded as 143; a plain exit 3 stays 3.
void Endpoint::ChildEnded(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        exitSignal_ = WTERMSIG(waitStatus);
        exitStatus_ = 128 + exitSignal_;
    } else {
        exitStatus_ = WEXITSTATUS(waitStatus);
    }
}

// A pty or socket reads and writes through one descriptor: it closes only
// when both uses are over.
void Endpoint::CloseRead() {
    if (readFd_ >= 0 && readFd_ != writeFd_) close(readFd_);
    readFd_ = -1;
}

// With socket 7 in both fields, CloseRead only sets readFd_ to -1; the CloseWrite after it finds
// the fields different and closes 7. The reverse order works the same way.
void Endpoint::CloseWrite() {
    if (writeFd_ >= 0 && writeFd_ != readFd_) close(writeFd_);
    writeFd_ = -1;
}

}  // namespace zvlinesim
