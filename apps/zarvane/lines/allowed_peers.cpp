/*
 * Decides which remote addresses may connect to a listening line, and words the messages about it.
 * Parsed --allow text and socket addresses both become a PeerNetwork, so one prefix comparison in
 * PeerAllowed serves callers and the overlap test alike. IPv4 uses the first four address bytes
 * and leaves the rest zero, which the whole-array comparisons and the prefix match build on.
 * Nothing here keeps state between calls.
 */
#include "lines/allowed_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace zarvane {

namespace {

// The first 12 bytes of an IPv4-mapped IPv6 address (::ffff:a.b.c.d); the IPv4 address is the last
// four.
constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

}  // namespace

std::optional<PeerNetwork> ParsePeerNetwork(const std::string& text, std::string& error) {
    size_t slash = text.find('/');
    // Without a slash, find gives npos and substr takes the whole text.
    std::string address = text.substr(0, slash);
    PeerNetwork network;
    if (inet_pton(AF_INET, address.c_str(), network.address.data()) == 1) {
        network.bits = 32;
    } else if (inet_pton(AF_INET6, address.c_str(), network.address.data()) == 1) {
        network.v6 = true;
        network.bits = 128;
    } else {
        error = "--allow needs an IPv4 or IPv6 address, optionally /BITS, not '" + text + "'";
        return std::nullopt;
    }
    if (slash != std::string::npos) {
        const char* first = text.data() + slash + 1;
        const char* last = text.data() + text.size();
        int bits = -1;
        auto [end, ec] = std::from_chars(first, last, bits);
        if (first == last || ec != std::errc() || end != last || bits < 0 || bits > network.bits) {
            error = "--allow: '" + text + "' needs 0 to " + std::to_string(network.bits) + " bits after the /";
            return std::nullopt;
        }
        network.bits = bits;
    }
    return network;
}

std::optional<PeerNetwork> PeerAddress(const sockaddr* address) {
    PeerNetwork peer;
    if (address->sa_family == AF_INET) {
        std::memcpy(peer.address.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        peer.bits = 32;
        return peer;
    }
    if (address->sa_family != AF_INET6) return std::nullopt;
    const uint8_t* bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
    if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        std::memcpy(peer.address.data(), bytes + 12, 4);
        peer.bits = 32;
    } else {
        std::memcpy(peer.address.data(), bytes, 16);
        peer.v6 = true;
        peer.bits = 128;
    }
    return peer;
}

bool PeerAllowed(const std::vector<PeerNetwork>& allowed, const PeerNetwork& peer) {
    if (allowed.empty()) return true;
    for (const PeerNetwork& network : allowed) {
        // Both families share the same leading bytes of the array, so without this an IPv4 prefix
        // could match an unrelated IPv6 address.
        if (network.v6 != peer.v6) continue;
        int whole = network.bits / 8;
        int rest = network.bits % 8;
        // For /0 this compares no bytes, so each peer of the family matches.
        if (std::memcmp(network.address.data(), peer.address.data(), static_cast<size_t>(whole)) != 0) continue;
        auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
        if (rest == 0 || ((network.address[whole] ^ peer.address[whole]) & mask) == 0) return true;
    }
    return false;
}

bool IsLoopback(const PeerNetwork& peer) {
    if (!peer.v6) return peer.address[0] == 127;
    static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return peer.address == kLoopback6;
}

namespace {

// Whether the two networks share an address: of one family, and equal in
// the bits both fix.
bool Overlap(const PeerNetwork& a, const PeerNetwork& b) {
    if (a.v6 != b.v6) return false;
    PeerNetwork wider = a.bits <= b.bits ? a : b;
    PeerNetwork narrower = a.bits <= b.bits ? b : a;
    narrower.bits = 128;
    if (!narrower.v6) narrower.bits = 32;
    return PeerAllowed({wider}, narrower);
}

bool AllZero(const PeerNetwork& peer) {
    for (uint8_t byte : peer.address) {
        if (byte != 0) return false;
    }
    return true;
}

std::string NetworkText(const PeerNetwork& network) {
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(network.v6 ? AF_INET6 : AF_INET, network.address.data(), text, sizeof text);
    const int all = network.v6 ? 128 : 32;
    // A single address is shown without its /32 or /128.
    return network.bits == all ? std::string(text) : std::string(text) + "/" + std::to_string(network.bits);
}

std::string AllowedText(const std::vector<PeerNetwork>& allowed) {
    std::string text;
    for (const PeerNetwork& network : allowed) text += (text.empty() ? "--allow " : ", ") + NetworkText(network);
    return text;
}

}  // namespace

std::string WhyNoAllowedCallerCanReach(const PeerNetwork& listening, const std::vector<PeerNetwork>& allowed) {
    if (allowed.empty()) return {};
    const std::string where = "listening on " + NetworkText(listening);
    if (IsLoopback(listening)) {
        PeerNetwork loopback;
        loopback.v6 = listening.v6;
        if (listening.v6) {
            loopback.address[15] = 1;
            loopback.bits = 128;
        } else {
            loopback.address[0] = 127;
            loopback.bits = 8;
        }
        for (const PeerNetwork& network : allowed) {
            if (Overlap(network, loopback)) return {};
        }
        return AllowedText(allowed) + " lets in no one: " + where + " only this machine can connect (from " +
               (listening.v6 ? "::1" : "127.0.0.1") + "); listen:0.0.0.0:PORT listens beyond it";
    }
    // "::" takes IPv4 callers too; an IPv6 address other than that takes
    // IPv6 callers only, an IPv4 address IPv4 ones.
    const bool takesV4 = !listening.v6 || AllZero(listening);
    const bool takesV6 = listening.v6;
    for (const PeerNetwork& network : allowed) {
        // Beyond loopback only the family is compared, not the range: one entry of a family the
        // listener takes is enough.
        if ((network.v6 && takesV6) || (!network.v6 && takesV4)) return {};
    }
    // Just one of takesV4 and takesV6 holds here, since with both any entry would have returned
    // above.
    return AllowedText(allowed) + " lets in no one: " + where + ", which only " + (takesV4 ? "IPv4" : "IPv6") +
           " callers reach";
}

std::string AddressText(const sockaddr* address) {
    std::optional<PeerNetwork> peer = PeerAddress(address);
    if (!peer) return "an address of family " + std::to_string(address->sa_family);
    // Chosen by the socket's family, not peer->v6: a mapped IPv4 caller has v6 false but still
    // sits in a sockaddr_in6.
    uint16_t port = address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_port
                                                  : reinterpret_cast<const sockaddr_in6*>(address)->sin6_port;
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(peer->v6 ? AF_INET6 : AF_INET, peer->address.data(), text, sizeof text);
    std::string host = peer->v6 ? "[" + std::string(text) + "]" : std::string(text);
    return host + ":" + std::to_string(ntohs(port));
}

}  // namespace zarvane
