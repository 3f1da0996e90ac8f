// A deadline on the tick clock, kept as the tick it was armed at and its
// length, so it fires correctly when the clock wraps at midnight.
#pragma once

#include <cstdint>

#include "link/tick_clock.h"

namespace zv {

class Deadline {
public:
    void Arm(int32_t ticks) {
        armed_ = true;
        start_ = TicksNow();
        ticks_ = ticks;
    }
    void Disarm() { armed_ = false; }
    bool armed() const { return armed_; }
    // True once the armed length has run out; never for a disarmed deadline.
    bool Passed() const { return armed_ && TicksSince(start_) >= ticks_; }

private:
    bool armed_ = false;
    int32_t start_ = 0;   // tick at arming
    int32_t ticks_ = 0;   // length
};

}  // namespace zv
