/*
 * Checks that a source installed with SetTimeSource takes over GetLocalTime and that an empty one
 * brings back the system clock. The installed source outlives the call that set it, so both tests
 * clear it at the end; otherwise later tests would read a frozen time.
 */
#include "platform/clock.h"

#include <ctime>

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Clock, InstalledSourceReplacesAndEmptyRestoresTheSystemClock) {
    LocalTime fixed{2026, 12, 31, 23, 59, 59, 99};
    SetTimeSource([fixed] { return fixed; });
    LocalTime got = GetLocalTime();
    EXPECT_EQ(got.year, 2026);
    EXPECT_EQ(got.second, 59);
    EXPECT_EQ(got.hundredths, 99);

    SetTimeSource({});
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    LocalTime system = GetLocalTime();
    EXPECT_EQ(system.year, local.tm_year + 1900);
    EXPECT_GE(system.month, 1);
    EXPECT_LE(system.month, 12);
    EXPECT_GE(system.hundredths, 0);
    EXPECT_LE(system.hundredths, 99);
}

TEST(Clock, SourceMayReplaceItself) {
    // A simulated clock that hands over to another must not deadlock.
    SetTimeSource([] {
        SetTimeSource([] { return LocalTime{2000, 1, 1, 0, 0, 0, 0}; });
        return LocalTime{1999, 12, 31, 23, 59, 59, 99};
    });
    // The replaced source still finishes its own call, giving 1999; its successor answers from the
    // second call.
    EXPECT_EQ(GetLocalTime().year, 1999);
    EXPECT_EQ(GetLocalTime().year, 2000);
    SetTimeSource({});
}

}  // namespace
}  // namespace plat
