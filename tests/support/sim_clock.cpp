/*
 * Installs itself as the platform's time source and turns a millisecond count into a local time;
 * the source captures this object, so the destructor must remove it.
 */
#include "support/sim_clock.h"

namespace zv::test {

namespace {

constexpr int64_t kDay = 24LL * 3600 * 1000;

}  // namespace

SimClock::SimClock(int hour, int minute, int second) {
    SetTimeOfDay(hour, minute, second);
    plat::SetTimeSource([this] { return Now(); });
}

SimClock::~SimClock() { plat::SetTimeSource({}); }

void SimClock::Advance(int64_t milliseconds) {
    milliseconds_ += milliseconds;
    elapsed_ += milliseconds;
}

void SimClock::SetTimeOfDay(int hour, int minute, int second, int hundredths) {
    int64_t day = milliseconds_ / kDay;
    // Whole days passed are kept and elapsed_ is left alone, so timing measured by Elapsed is
    // unaffected. 14:30:15 and 50 hundredths becomes 52215500 within the day.
    milliseconds_ = day * kDay + ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10;
}

plat::LocalTime SimClock::Now() const {
    int64_t day = milliseconds_ / kDay;
    int64_t ms = milliseconds_ % kDay;
    plat::LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 16 + static_cast<int>(day);   // tests stay within a few days
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.hundredths = static_cast<int>(ms / 10 % 100);
    return t;
}

}  // namespace zv::test
