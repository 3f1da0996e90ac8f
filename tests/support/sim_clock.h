// A simulated local clock for the whole process: time moves only when a
// test (or a fake host waiting for its line) moves it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace zv::test {

class SimClock {
public:
    // Starts at the given time of day on 2026-12-16.
    explicit SimClock(int hour = 12, int minute = 0, int second = 0);
    ~SimClock();
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    void Advance(int64_t milliseconds);
    void SetTimeOfDay(int hour, int minute, int second, int hundredths = 0);
    // Milliseconds since the clock was made.
    int64_t Elapsed() const { return elapsed_; }
    plat::LocalTime Now() const;

private:
    int64_t milliseconds_ = 0;  // since dayStart_
    int64_t elapsed_ = 0;
};

}  // namespace zv::test
