// A remote that speaks ZMODEM is named at once; nothing of a Zarvane's, and
// no line noise, is taken for one.

#include "protocol/foreign_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/frames.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNamed = "The remote speaks ZMODEM, not Zarvane: run Zarvane at the other end.\r\n";

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What sz says first (its command for the far end's rz, then ZRQINIT) and
// what rz says first (ZRINIT), as hex headers: ZPAD ZPAD ZDLE 'B', type,
// flags and CRC in lower-case hex, CR, LF with the high bit, XON.
const std::string kSzStart = std::string("rz\r**\x18" "B00000000000000\r\x8a\x11", 24);
const std::string kRzStart = std::string("**\x18" "B0100000023be50\r\x8a\x11", 21);

// A module waiting for its handshake, fed `bytes` `pieces` bytes at a time
// (all at once for 0), the whole again every two seconds as a ZMODEM
// program repeats itself. The simulated milliseconds until it finished.
int64_t FeedWhileWaiting(ModuleHarness& h, const Bytes& bytes, size_t pieces, int64_t limitMs) {
    h.KeepErrorLog();
    h.Start();
    int64_t start = h.clock.Elapsed();
    int64_t nextRepeat = start;
    size_t at = bytes.size();
    while (!h.finished() && h.clock.Elapsed() - start < limitMs) {
        if (at >= bytes.size() && h.clock.Elapsed() >= nextRepeat) {
            at = 0;
            nextRepeat = h.clock.Elapsed() + 2000;
        }
        size_t n = std::min(pieces == 0 ? bytes.size() : pieces, bytes.size() - at);
        h.host.toModule.insert(h.host.toModule.end(), bytes.begin() + static_cast<long>(at),
                               bytes.begin() + static_cast<long>(at + n));
        at += n;
        h.Slice();
        h.clock.Advance(55);
    }
    return h.clock.Elapsed() - start;
}

TEST(ForeignProtocol, ZmodemAtTheOtherEndIsNamedAtOnce) {
    struct Case {
        const char* what;
        std::string sent;
        size_t pieces;
    };
    const Case cases[] = {
        {"sz", kSzStart, 0},
        {"rz", kRzStart, 0},
        {"rz, a byte at a time", kRzStart, 1},
        {"rz after a third ZPAD and our own banner echoed",
         "Zarvane file transfer is starting.\r\n*" + kRzStart, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleHarness h;
        int64_t took = FeedWhileWaiting(h, Text(c.sent), c.pieces, 10 * 60 * 1000);
        ASSERT_TRUE(h.finished());
        EXPECT_LT(took, 5000);
        EXPECT_EQ(h.exitCode(), exit_code::kNoResponse);
        std::string log = h.errorLog();
        EXPECT_THAT(log, HasSubstr(kNamed));
        EXPECT_EQ(log.find(kNamed), log.rfind(kNamed));
        EXPECT_THAT(log, Not(HasSubstr("Remote not responding!")));
    }
}

// Bytes that only look like a start of ZMODEM, and noise, leave the
// handshake to wait as for any other silent remote.
TEST(ForeignProtocol, NearMissesAndNoiseAreNotTakenForZmodem) {
    std::mt19937 random(7);
    Bytes noise(200000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    // Stars, CAN and 'B' a plenty, in any order.
    Bytes starry(200000);
    const uint8_t kAlphabet[] = {'*', 0x18, 'B', '0', '1', 'a', 'f'};
    for (uint8_t& b : starry) b = kAlphabet[random() % sizeof kAlphabet];
    for (uint8_t& b : starry) if (b == 'B' && random() % 2) b = 'b';
    struct Case {
        const char* what;
        Bytes sent;
    };
    const Case cases[] = {
        {"another frame type", Text(std::string("**\x18" "B0200000000000000\r\x8a", 20))},
        {"upper-case hex", Text(std::string("**\x18" "B01000000023BE50\r\x8a", 20))},
        {"one ZPAD", Text(std::string("*\x18" "B0100000023be50\r\x8a", 19))},
        {"a digit short", Text(std::string("**\x18" "B010000023be50\r\x8a", 19))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleHarness h;
        FeedWhileWaiting(h, c.sent, 97, 20 * 1000);
        EXPECT_FALSE(h.finished());
        EXPECT_EQ(h.exitCode(), 0);
        EXPECT_THAT(h.errorLog(), Not(HasSubstr("ZMODEM")));
    }
    // Noise, and bytes made of the header's own (a fixed seed: the odds of
    // eighteen in a row are not nil, only tiny). Either may end the
    // handshake with other errors, never with ZMODEM.
    for (const Bytes& sent : {noise, starry}) {
        ModuleHarness h;
        FeedWhileWaiting(h, sent, 97, 20 * 1000);
        EXPECT_THAT(h.errorLog(), Not(HasSubstr("ZMODEM")));
    }
}

// Once a Zarvane has been heard, what looks like ZMODEM is its data (a frame
// whose start was lost, a transcript in a file).
TEST(ForeignProtocol, AfterAGoodFrameNothingIsTakenForZmodem) {
    ModuleHarness h;
    h.KeepErrorLog();
    h.Start();
    h.Slice();
    ReadyFields reply;
    Bytes ready = Frame('Q', ReadyPayload(reply));
    h.host.toModule.insert(h.host.toModule.end(), ready.begin(), ready.end());
    for (int i = 0; i < 3; ++i) {
        Bytes sz = Text(kSzStart);
        h.host.toModule.insert(h.host.toModule.end(), sz.begin(), sz.end());
        h.Slice();
        h.clock.Advance(55);
    }
    EXPECT_THAT(h.errorLog(), Not(HasSubstr("ZMODEM")));
    EXPECT_NE(h.exitCode(), exit_code::kNoResponse);
}

}  // namespace
}  // namespace zv::test
