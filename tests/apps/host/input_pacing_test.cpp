// How long the host lets received bytes gather: only on a line of known,
// modest speed, only while bytes stream in at that speed, and never again
// once the line proves faster than it was said to be.

#include "transfer_loop/input_pacing.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

using Us = std::chrono::microseconds;

// The bytes a line of `bps` carries in `time` at 10 bits a byte.
size_t LineBytes(uint32_t bps, Us time) { return static_cast<size_t>(time.count() * bps / 10 / 1000000); }

TEST(InputPacer, LinesOfUnknownOrHighSpeedAreNeverPaced) {
    for (uint32_t bps : {0u, 10000000u, 100000000u}) {
        InputPacer pacer(bps);
        pacer.Arrived(40, Us(100), false);
        EXPECT_FALSE(pacer.paced()) << bps;
        EXPECT_EQ(pacer.Gather(), Us(0)) << bps;
        EXPECT_EQ(pacer.QuietLongest(), InputPacer::kLongestQuietWait) << bps;
    }
}

TEST(InputPacer, AStreamAtLineSpeedGathersUpToAboutHalfABlockAndItsEndIsAnsweredAtOnce) {
    struct Case {
        uint32_t bps;
        Us first;
        Us longest;
    };
    // 128 and 512 bytes of line time, at most 50 ms.
    const Case cases[] = {{115200, Us(11111), Us(44444)}, {57600, Us(22222), Us(50000)}, {2400, Us(50000), Us(50000)}};
    for (const Case& c : cases) {
        InputPacer pacer(c.bps);
        ASSERT_TRUE(pacer.paced()) << c.bps;
        EXPECT_EQ(pacer.Gather(), Us(0)) << "nothing streams yet";
        pacer.Arrived(LineBytes(c.bps, Us(20000)), Us(20000), false);
        EXPECT_EQ(pacer.Gather(), c.first) << c.bps;
        Us last{};
        for (int i = 0; i < 8; ++i) {
            last = pacer.Gather();
            pacer.Arrived(LineBytes(c.bps, last), last, true);
            EXPECT_LE(pacer.Gather(), c.longest) << c.bps;
        }
        EXPECT_EQ(pacer.Gather(), c.longest) << c.bps;
        // A line that delivers in lumps brings less than its speed in one
        // gathering: it goes on, shorter.
        pacer.Arrived(LineBytes(c.bps, c.longest) / 2, c.longest, true);
        EXPECT_EQ(pacer.Gather(), std::max(c.longest / 2, c.first)) << c.bps;
        // The last block ended early in the gathering: what comes next (the
        // end of the file) must not wait out another one.
        Us half = pacer.Gather();
        pacer.Arrived(LineBytes(c.bps, half) / 5, half, true);
        EXPECT_EQ(pacer.Gather(), Us(0)) << c.bps;
        EXPECT_TRUE(pacer.paced());
    }
}

TEST(InputPacer, AFewBytesAfterASilenceStartNoGathering) {
    // An acknowledgement every block, seen by a sender: each is answered
    // at once, none makes the host sleep through the next.
    InputPacer pacer(115200);
    for (int i = 0; i < 3; ++i) {
        pacer.Arrived(10, Us(89000), false);
        EXPECT_EQ(pacer.Gather(), Us(0)) << i;
    }
    // Two short frames close together still come at line speed.
    pacer.Arrived(10, Us(800), false);
    EXPECT_EQ(pacer.Gather(), InputPacer::Microseconds(11111));
}

TEST(InputPacer, ALineFasterThanItWasSaidToBeIsNoLongerPaced) {
    InputPacer pacer(115200);
    pacer.Arrived(20, Us(2000), false);
    Us gather = pacer.Gather();
    // Twice the line's speed and the slack still count as that speed.
    pacer.Arrived(2 * LineBytes(115200, gather) + InputPacer::kFastSlack, gather, true);
    EXPECT_TRUE(pacer.paced());
    gather = pacer.Gather();
    pacer.Arrived(2 * LineBytes(115200, gather) + InputPacer::kFastSlack + 1, gather, true);
    EXPECT_FALSE(pacer.paced());
    EXPECT_EQ(pacer.Gather(), Us(0));
    pacer.Arrived(10, Us(100000), false);
    EXPECT_EQ(pacer.Gather(), Us(0)) << "once fast, always fast";
    EXPECT_EQ(pacer.QuietStart(), InputPacer::kQuickestQuietWait);
}

}  // namespace
}  // namespace zarvane
