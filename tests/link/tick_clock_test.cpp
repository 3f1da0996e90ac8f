#include "link/tick_clock.h"

#include "link/deadline.h"

#include <gtest/gtest.h>

#include "support/module_harness.h"
#include "support/sim_clock.h"

namespace zv::test {
namespace {

TEST(TickClock, TicksAreMillisecondsSinceMidnightOver55) {
    SimClock clock;
    clock.SetTimeOfDay(0, 0, 0);
    EXPECT_EQ(TicksNow(), 0);
    clock.SetTimeOfDay(12, 0, 0);
    EXPECT_EQ(TicksNow(), 12 * 3600000 / 55);
    clock.SetTimeOfDay(23, 59, 59, 99);
    EXPECT_EQ(TicksNow(), 86399990 / 55);
    EXPECT_LT(TicksNow(), TicksPerDay);
}

TEST(TickClock, ElapsedTimeSurvivesMidnight) {
    SimClock clock;
    clock.SetTimeOfDay(23, 59, 59);
    int32_t start = TicksNow();
    clock.Advance(1000 + 550);   // 10 ticks past midnight
    EXPECT_EQ(TicksNow(), 10);
    EXPECT_EQ(TicksSince(start), 10 - start + TicksPerDay);
    // A deadline of 5 s armed before midnight does not fire before it, and
    // fires after it (early: a day counts TicksPerDay, more than it has).
    clock.SetTimeOfDay(23, 59, 58);
    start = TicksNow();
    clock.Advance(1990);
    EXPECT_LT(TicksSince(start), 5 * 182 / 10);
    clock.Advance(20);
    EXPECT_GE(TicksSince(start), 5 * 182 / 10);
}

TEST(TickClock, ADeadlineArmedBeforeMidnightFiresAfterIt) {
    SimClock clock;
    clock.SetTimeOfDay(23, 59, 59);
    Deadline deadline;
    EXPECT_FALSE(deadline.Passed());   // never armed
    deadline.Arm(40);                  // 2.2 s
    clock.Advance(500);
    EXPECT_FALSE(deadline.Passed());
    clock.Advance(1000);               // past midnight now, but not past the deadline
    EXPECT_FALSE(deadline.Passed());
    clock.Advance(800);
    EXPECT_TRUE(deadline.Passed());
    deadline.Disarm();
    EXPECT_FALSE(deadline.Passed());
}

TEST(TickClock, RateCps) {
    SimClock clock;
    int32_t start = TicksNow();
    clock.Advance(18 * 55);
    EXPECT_EQ(RateCps(start, 123456), 9999);
    clock.SetTimeOfDay(12, 0, 0);
    start = TicksNow();
    clock.Advance(182 * 55);
    EXPECT_EQ(RateCps(start, 10000), 1000);
    EXPECT_EQ(RateCps(start, 600000), 60000);
    // Rates beyond 16 bits saturate instead of wrapping into a slow figure,
    // also for hundreds of megabytes (the divide-first path).
    EXPECT_EQ(RateCps(start, 700000), 0xFFFF);
    EXPECT_EQ(RateCps(start, 20000000), 0xFFFF);
    EXPECT_EQ(RateCps(start, 260000000), 0xFFFF);
    // A negative byte count (an acknowledged position moved back past a
    // resume offset) is no rate at all.
    EXPECT_EQ(RateCps(start, -5000), 0);
}

TEST(TickClock, DurationText) {
    EXPECT_EQ(DurationText(3600 + 120 + 5), "1:02:05 min");
    EXPECT_EQ(DurationText(125), "02:05 minutes");
    EXPECT_EQ(DurationText(0), "0 seconds");
    EXPECT_EQ(DurationText(1), "1 second");
    EXPECT_EQ(DurationText(61), "01:01 minutes");
}

TEST(TickClock, PortRateFromCodeOrPlainWord) {
    const std::pair<uint16_t, uint32_t> cases[] = {
        {2400, 2400}, {0xFF1B, 38400}, {0xFF27, 256000}, {0xFF19, 0xFF19}, {0xFF10, 110}, {0, 0},
    };
    for (auto [word, rate] : cases) {
        ModuleHarness h;
        h.host.rateWord = word;
        h.Start();
        EXPECT_EQ(ComPortRate(h.module), rate) << std::hex << word;
        EXPECT_EQ(h.module.options().LinkRate, rate);
    }
}

}  // namespace
}  // namespace zv::test
