// Who may connect to a listening line. The protocol has no login: the
// address a connection comes from is all there is to go by, so a listening
// line can be narrowed to the addresses the user names (--allow).
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvane {

// An address, or a network of them: ADDRESS[/BITS], IPv4 or IPv6.
struct PeerNetwork {
    bool v6 = false;
    std::array<uint8_t, 16> address{};   // IPv4 in the first four bytes
    int bits = 0;                        // leading bits that must match
};

// "192.0.2.7", "10.0.0.0/8", "2001:db8::/32", "::1"; nullopt with `error`
// saying what is wrong. Host bits past the prefix are ignored.
std::optional<PeerNetwork> ParsePeerNetwork(const std::string& text, std::string& error);

// An IPv4 or IPv6 socket address as a PeerNetwork of all its bits; an IPv4
// address mapped into IPv6 (a dual-stack listener's IPv4 caller) counts as
// the IPv4 address it is. Nullopt for other families.
std::optional<PeerNetwork> PeerAddress(const sockaddr* address);

// Whether `peer` lies in one of `allowed`; every peer does when the list
// is empty.
bool PeerAllowed(const std::vector<PeerNetwork>& allowed, const PeerNetwork& peer);

// Whether the address stays on this machine (127.0.0.0/8, ::1).
bool IsLoopback(const PeerNetwork& peer);

// Why no caller `allowed` lets in can reach a line listening on
// `listening` (a caller to a loopback address comes from this machine's
// loopback; one to an IPv4 address has an IPv4 address); empty when one
// can, or when every caller is let in.
std::string WhyNoAllowedCallerCanReach(const PeerNetwork& listening, const std::vector<PeerNetwork>& allowed);

// "192.0.2.7:4000" or "[2001:db8::1]:4000", an IPv4-mapped address shown
// as IPv4.
std::string AddressText(const sockaddr* address);

}  // namespace zarvane
