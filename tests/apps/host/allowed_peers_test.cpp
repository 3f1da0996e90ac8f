/*
 * Tests the list of peers allowed to call: parsing its entries, matching callers against them,
 * explaining a list that cannot work with the listening address, and showing addresses as text.
 * Caller builds the socket address that accept() would give, PeerAddress reduces it to the address
 * that is compared, and ParsePeerNetwork turns each entry into a PeerNetwork.
 */
#include "lines/allowed_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

namespace zarvane {
namespace {

// A caller's address as accept() gives it.
sockaddr_storage Caller(const char* text, uint16_t port = 4000) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        return storage;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    EXPECT_EQ(inet_pton(AF_INET6, text, &v6->sin6_addr), 1) << text;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    return storage;
}

bool Allowed(std::vector<const char*> allow, const char* caller) {
    std::vector<PeerNetwork> networks;
    for (const char* text : allow) {
        std::string error;
        auto network = ParsePeerNetwork(text, error);
        EXPECT_TRUE(network) << text << ": " << error;
        // An entry that does not parse has already failed the test above; skipping it avoids
        // reading an empty result.
        if (network) networks.push_back(*network);
    }
    sockaddr_storage address = Caller(caller);
    auto peer = PeerAddress(reinterpret_cast<sockaddr*>(&address));
    return peer && PeerAllowed(networks, *peer);
}

TEST(AllowedPeersTest, LetsInOnlyTheNamedAddressesAndNetworks) {
    struct Case {
        std::vector<const char*> allow;
        const char* caller;
        bool allowed;
    };
    const Case cases[] = {
        {{}, "203.0.113.9", true},   // no list: whoever reaches the address
        {{"127.0.0.2"}, "127.0.0.2", true},
        {{"127.0.0.2"}, "127.0.0.1", false},
        {{"192.0.2.0/24"}, "192.0.2.200", true},
        {{"192.0.2.0/24"}, "192.0.3.1", false},
        {{"10.1.2.3/15"}, "10.0.255.1", true},   // host bits past the prefix do not count
        {{"10.0.0.0/15"}, "10.2.0.1", false},
        {{"0.0.0.0/0"}, "198.51.100.1", true},
        {{"198.51.100.1", "::1"}, "::1", true},
        {{"2001:db8::/32"}, "2001:db8:ffff::1", true},
        {{"2001:db8::/33"}, "2001:db8:8000::1", false},
        {{"2001:db8::5"}, "2001:db8::6", false},
        // A dual-stack listener's IPv4 caller is the IPv4 address it is.
        {{"192.0.2.7"}, "::ffff:192.0.2.7", true},
        {{"::ffff:192.0.2.7"}, "::ffff:192.0.2.7", false},
        {{"0.0.0.0/0"}, "::1", false},
        {{"::/0"}, "127.0.0.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Allowed(c.allow, c.caller), c.allowed) << c.caller;
}

TEST(AllowedPeersTest, RefusesWhatIsNoAddressWithAReason) {
    for (const char* text : {"", "localhost", "192.0.2.1/33", "::1/129", "192.0.2.1/", "192.0.2.1/x", "10/8",
                             "192.0.2.1/-1", "192.0.2.1 "}) {
        // Fresh for each text, so a reason left from an earlier one cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ParsePeerNetwork(text, error)) << text;
        EXPECT_NE(error.find("--allow"), std::string::npos) << text;
    }
}

// Why no caller --allow names could reach the listening address; empty
// when one could.
std::string Unreachable(const char* listening, std::vector<const char*> allow) {
    std::vector<PeerNetwork> networks;
    std::string error;
    // The result is used unchecked, so callers must pass only entries that parse.
    for (const char* text : allow) networks.push_back(*ParsePeerNetwork(text, error));
    sockaddr_storage address = Caller(listening);
    return WhyNoAllowedCallerCanReach(*PeerAddress(reinterpret_cast<sockaddr*>(&address)), networks);
}

TEST(AllowedPeersTest, AListeningAddressNoAllowedCallerCanReachIsNamedWithTheReason) {
    const struct {
        const char* listening;
        std::vector<const char*> allow;
        bool reachable;
    } cases[] = {
        {"127.0.0.1", {"10.9.9.9"}, false},
        {"127.0.0.1", {"10.9.9.9", "2001:db8::/32", "::1"}, false},
        {"127.0.0.1", {"10.9.9.9", "127.0.0.1"}, true},
        {"127.0.0.1", {"127.0.0.0/8"}, true},
        {"127.0.0.1", {"0.0.0.0/0"}, true},
        {"127.0.0.1", {"64.0.0.0/2"}, true},   // holds 127.0.0.0/8
        {"127.0.0.1", {"128.0.0.0/1"}, false},
        {"::1", {"127.0.0.1"}, false},
        {"::1", {"::1"}, true},
        {"0.0.0.0", {"10.9.9.9"}, true},
        {"0.0.0.0", {"2001:db8::1"}, false},
        {"::", {"10.9.9.9"}, true},
        {"2001:db8::5", {"10.9.9.9"}, false},
        {"192.0.2.1", {"10.0.0.0/8"}, true},
        {"127.0.0.1", {}, true},
    };
    for (const auto& c : cases) {
        std::string why = Unreachable(c.listening, c.allow);
        EXPECT_EQ(why.empty(), c.reachable) << c.listening << ": " << why;
    }
    // Pins the full wording: the entries in their given order, the listening address, and the way
    // to listen more widely.
    EXPECT_EQ(Unreachable("127.0.0.1", {"10.9.9.9", "192.0.2.0/24"}),
              "--allow 10.9.9.9, 192.0.2.0/24 lets in no one: listening on 127.0.0.1 only this machine can connect "
              "(from 127.0.0.1); listen:0.0.0.0:PORT listens beyond it");
}

TEST(AllowedPeersTest, ShowsAddressesAsPeopleWriteThem) {
    // IPv6 gets brackets so that its colons stay apart from the port's. A mapped address is shown
    // as plain IPv4. Port 4000 is Caller's default.
    for (auto [address, shown] : {std::pair{"192.0.2.7", "192.0.2.7:4000"}, std::pair{"::1", "[::1]:4000"},
                                  std::pair{"::ffff:192.0.2.7", "192.0.2.7:4000"}}) {
        sockaddr_storage storage = Caller(address);
        EXPECT_EQ(AddressText(reinterpret_cast<sockaddr*>(&storage)), shown);
    }
    for (auto [address, loopback] : {std::pair{"127.3.2.1", true}, std::pair{"::1", true},
                                     std::pair{"::ffff:127.0.0.1", true}, std::pair{"0.0.0.0", false},
                                     std::pair{"::", false}, std::pair{"192.0.2.7", false}}) {
        sockaddr_storage storage = Caller(address);
        EXPECT_EQ(IsLoopback(*PeerAddress(reinterpret_cast<sockaddr*>(&storage))), loopback) << address;
    }
}

}  // namespace
}  // namespace zarvane
