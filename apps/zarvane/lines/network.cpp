/*
 * Makes the TCP socket a line runs over, either by calling out or by waiting for one caller. Both
 * ways resolve the host and port first, then hand back a descriptor that the caller owns and must
 * close, with send delay turned off and close-on-exec set. Calling out tries the resolved
 * addresses in turn, whereas listening uses just the first one. The listening side checks each
 * caller against the allow list before returning its socket, and keeps waiting after a refusal.
 */
#include "lines/network.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace zarvane {

namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The returned pointer frees the list when it goes out of scope, so addresses taken from it must
// not outlive it. Null means failure, with `error` set.
AddressList Resolve(const std::string& host, const std::string& port, bool passive, std::string& error) {
    addrinfo hints{};
    // Without a socket type the resolver could list the same address once for each type, and the
    // connect loop would try it repeatedly.
    hints.ai_socktype = SOCK_STREAM;
    if (passive) hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ":" + port + ": " + gai_strerror(rc);
        return {nullptr, &freeaddrinfo};
    }
    return {found, &freeaddrinfo};
}

// Packets leave at once: the protocol's acknowledgements are small and
// must not wait for more to come.
void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// True when both ends have the same address and port. The buffers start zeroed so that bytes the
// kernel leaves unwritten compare equal. If either end can't be read, the socket is taken as an
// ordinary connection.
bool ConnectedToItself(int fd) {
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    return localSize == peerSize && std::memcmp(&local, &peer, localSize) == 0;
}

}  // namespace

int ConnectTcp(const std::string& host, const std::string& port, std::string& error) {
    AddressList found = Resolve(host, port, false, error);
    if (!found) return -1;
    // The first address that connects wins. A failed one leaves its message in `error` even if a
    // later one succeeds, so the result to test is the descriptor, not the text.
    for (addrinfo* a = found.get(); a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            if (ConnectedToItself(fd)) {
                // With nobody listening on a port in the ephemeral range,
                // the kernel may pick that very port for our end and join
                // the socket to itself: the transfer would talk to its echo.
                error = "cannot connect to " + host + ":" + port + ": nothing listens there";
                close(fd);
                continue;
            }
            NoDelay(fd);
            return fd;
        }
        // The message is built before close(), which may change errno.
        error = "cannot connect to " + host + ":" + port + ": " + std::strerror(errno);
        close(fd);
    }
    return -1;
}

int AcceptTcp(const std::string& host, const std::string& port, const ListenOptions& options, std::string& error) {
    AddressList found = Resolve(host, port, true, error);
    if (!found) return -1;
    // Refused before the line waits: no allowed caller would ever come.
    if (std::optional<PeerNetwork> listening = PeerAddress(found->ai_addr)) {
        // This assignment also clears `error` when the check finds nothing to object to; a
        // non-empty text ends the call before a socket exists.
        error = WhyNoAllowedCallerCanReach(*listening, options.allow);
        if (!error.empty()) return -1;
    }
    int server = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (server < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Must come before bind(): it lets the port be taken again while connections from an earlier
    // run still linger in TIME_WAIT.
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(server, found->ai_addr, found->ai_addrlen) != 0 || listen(server, 1) != 0) {
        error = "cannot listen on " + host + ":" + port + ": " + std::strerror(errno);
        close(server);
        return -1;
    }
    // The callback is optional, and calling an empty std::function would throw.
    auto note = [&](const std::string& text) {
        if (options.note) options.note(text);
    };
    std::optional<PeerNetwork> bound = PeerAddress(found->ai_addr);
    // An address PeerAddress can't express counts as reachable from outside, so the notice errs
    // towards the warning.
    bool beyondLoopback = !bound || !IsLoopback(*bound);
    if (beyondLoopback) {
        note("listening on " + AddressText(found->ai_addr) + ", open beyond this machine: " +
             (options.allow.empty() ? "whoever connects first can send and receive files (--allow names who may)"
                                    : "only the addresses --allow names are let in"));
    } else {
        note("listening on " + AddressText(found->ai_addr));
    }
    for (;;) {
        sockaddr_storage peer{};
        // Set afresh on each pass, because accept4 overwrites it with the length of the caller's
        // address and reads it as the room available.
        socklen_t size = sizeof peer;
        int fd = accept4(server, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0) {
            // A signal, or a caller that hung up before being accepted, doesn't end the wait;
            // other errors do.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            error = std::string("accept failed: ") + std::strerror(errno);
            break;
        }
        auto* address = reinterpret_cast<const sockaddr*>(&peer);
        std::optional<PeerNetwork> caller = PeerAddress(address);
        // A caller whose address can't be read is refused even when the allow list is empty.
        if (!caller || !PeerAllowed(options.allow, *caller)) {
            note("refused a connection from " + AddressText(address) + " (not allowed by --allow); still listening");
            close(fd);
            continue;
        }
        note("connection from " + AddressText(address));
        NoDelay(fd);
        // Closing the listening socket leaves the accepted connection intact and stops the port
        // from taking further callers.
        close(server);
        return fd;
    }
    close(server);
    return -1;
}

}  // namespace zarvane
