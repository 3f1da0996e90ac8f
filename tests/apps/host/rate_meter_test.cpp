#include "transfer_loop/rate_meter.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

using std::chrono::milliseconds;

// At 300 bps a 256-byte block takes 8.5 s: the count moves in steps, and
// the rate must still read 30 cps between them, not fall to nothing.
TEST(RateMeterTest, ASlowLineMovingABlockAtATimeReadsItsTrueRate) {
    RateMeter meter;
    RateMeter::Clock::time_point t{};
    meter.Start(t, 0);
    EXPECT_EQ(meter.Rate(t + milliseconds(4000)), 0u);
    for (int block = 1; block <= 5; ++block) meter.Note(t + milliseconds(8533 * block), 256 * block);
    for (int after : {0, 4000, 8000}) {
        uint64_t rate = meter.Rate(t + milliseconds(8533 * 5 + after));
        EXPECT_NEAR(static_cast<double>(rate), 30.0, 1.0) << after;
    }
    // A line that stopped: past the span measured, the rate falls.
    EXPECT_LT(meter.Rate(t + milliseconds(8533 * 5 + 60000)), 15u);
}

// A fast line: a change every millisecond for 30 s at 100 MB/s, the rate
// over the last ten seconds after a slower start.
TEST(RateMeterTest, AFastLineReadsTheRateOfTheLastSeconds) {
    RateMeter meter;
    RateMeter::Clock::time_point t{};
    meter.Start(t, 0);
    int64_t done = 0;
    for (int ms = 1; ms <= 30000; ++ms) {
        done += ms <= 10000 ? 10000 : 100000;   // 10 MB/s, then 100 MB/s
        meter.Note(t + milliseconds(ms), done);
    }
    EXPECT_NEAR(static_cast<double>(meter.Rate(t + milliseconds(30000))), 100e6, 1e6);
}

}  // namespace
}  // namespace zarvane
