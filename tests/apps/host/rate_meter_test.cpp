#include "views/rate_meter.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

using std::chrono::milliseconds;

// At 300 bps a 256-byte block takes 8.5 s: the count moves in steps, and
// the rate must still read 30 cps between them, not fall to nothing, nor
// the line count as stalled.
TEST(RateMeterTest, ASlowLineMovingABlockAtATimeReadsItsTrueRate) {
    RateMeter meter;
    RateMeter::Clock::time_point t{};
    meter.Start(t, 0);
    EXPECT_EQ(meter.Rate(), 0u);
    for (int block = 1; block <= 5; ++block) meter.Note(t + milliseconds(8533 * block), 256 * block);
    for (int after : {0, 4000, 8000}) {
        EXPECT_NEAR(static_cast<double>(meter.Rate()), 30.0, 1.0) << after;
        EXPECT_FALSE(meter.Stalled(t + milliseconds(8533 * 5 + after))) << after;
    }
    // A line that stopped is stalled once its usual pauses are long past.
    EXPECT_TRUE(meter.Stalled(t + milliseconds(8533 * 5 + 60000)));
    EXPECT_EQ(meter.Silent(t + milliseconds(8533 * 5 + 60000)).count(), 60);
}

// A fast line: a change every millisecond for 30 s at 100 MB/s, the rate
// over the last seconds after a slower start; it stalls 5 s after its last
// move, and a sender's queue moving counts as a move.
TEST(RateMeterTest, AFastLineReadsTheRateOfTheLastSecondsAndStallsSoon) {
    RateMeter meter;
    RateMeter::Clock::time_point t{};
    meter.Start(t, 0);
    int64_t done = 0;
    for (int ms = 1; ms <= 30000; ++ms) {
        done += ms <= 25000 ? 10000 : 100000;   // 10 MB/s, then 100 MB/s
        meter.Note(t + milliseconds(ms), done);
    }
    EXPECT_NEAR(static_cast<double>(meter.Rate()), 100e6, 2e6);
    EXPECT_FALSE(meter.Stalled(t + milliseconds(34000)));
    EXPECT_TRUE(meter.Stalled(t + milliseconds(36000)));
    meter.Moved(t + milliseconds(36000));
    EXPECT_FALSE(meter.Stalled(t + milliseconds(37000)));
}

}  // namespace
}  // namespace zarvane
