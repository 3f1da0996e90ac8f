// The endpoint and noise notations of zvlinesim's command line.

#include <gtest/gtest.h>

#include "command_line.h"
#include "endpoint_spec.h"

namespace zvlinesim {
namespace {

using Kind = EndpointSpec::Kind;

// All fields are compared for each kind, so parts a kind does not use must come back empty. The
// command keeps its pipe and spaces, the brackets around an IPv6 address are stripped, and a
// listen without an address gets 127.0.0.1.
TEST(EndpointSpec, ReadsEachKind) {
    struct Case {
        const char* text;
        Kind kind;
        const char* command;
        const char* host;
        const char* port;
    };
    for (const Case& c : {
             Case{"exec:cat -u | tr a b", Kind::Exec, "cat -u | tr a b", "", ""},
             Case{"pty", Kind::Pty, "", "", ""},
             Case{"tcp:example.org:2323", Kind::Connect, "", "example.org", "2323"},
             Case{"tcp:[::1]:2323", Kind::Connect, "", "::1", "2323"},
             Case{"listen:5000", Kind::Listen, "", "127.0.0.1", "5000"},
             Case{"listen:0.0.0.0:0", Kind::Listen, "", "0.0.0.0", "0"},
         }) {
        std::string error;
        auto spec = ParseEndpointSpec(c.text, error);
        ASSERT_TRUE(spec) << c.text << ": " << error;
        EXPECT_EQ(spec->kind, c.kind) << c.text;
        EXPECT_EQ(spec->command, c.command) << c.text;
        EXPECT_EQ(spec->host, c.host) << c.text;
        EXPECT_EQ(spec->port, c.port) << c.text;
    }
}

TEST(EndpointSpec, RefusesWhatIsNotAnEndpoint) {
    // Port 0 is refused for tcp though listen takes it above, and 65536 is one past the highest
    // port.
    for (const char* text : {"", "exec:", "exec:  ", "pty0", "tcp:host", "tcp::80", "tcp:host:0", "tcp:host:65536",
                             "tcp:host:8x", "listen:", "listen:port", "serial:/dev/ttyS0"}) {
        // A fresh string each time, so a message left by an earlier case cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(ParseEndpointSpec(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(NoiseNotation, RateIsPerByteOrPerSecond) {
    NoiseSettings noise;
    ASSERT_TRUE(ParseNoiseRate("1e-5", noise));
    EXPECT_DOUBLE_EQ(noise.rate, 1e-5);
    EXPECT_FALSE(noise.perSecond);
    // The same settings are parsed into again, so the flag must change from false to true.
    ASSERT_TRUE(ParseNoiseRate("2.5/s", noise));
    EXPECT_DOUBLE_EQ(noise.rate, 2.5);
    EXPECT_TRUE(noise.perSecond);
    // A bare 2 is refused although 2.5/s is accepted: without the suffix the number is a chance
    // per byte.
    for (const char* bad : {"", "/s", "2", "-1", "x", "1/h", "nan"}) EXPECT_FALSE(ParseNoiseRate(bad, noise)) << bad;
}

TEST(NoiseNotation, LengthIsOneNumberOrARange) {
    NoiseSettings noise;
    ASSERT_TRUE(ParseNoiseLength("4", noise));
    EXPECT_EQ(noise.minLength, 4u);
    EXPECT_EQ(noise.maxLength, 4u);
    ASSERT_TRUE(ParseNoiseLength("2-30", noise));
    EXPECT_EQ(noise.minLength, 2u);
    EXPECT_EQ(noise.maxLength, 30u);
    // Covers a zero length, a reversed range, a missing end and an upper end that is too large.
    for (const char* bad : {"", "0", "5-2", "1-", "-3", "1-70000", "a-b"}) EXPECT_FALSE(ParseNoiseLength(bad, noise)) << bad;
}

}  // namespace
}  // namespace zvlinesim
