// A deadline on the tick clock, kept as the tick it was armed at and its
// length, so it fires correctly when the clock wraps at midnight.
//
// Elapsed time across midnight counts the ticks a day really has (86400 s
// / 55 ms). TicksSince adds the larger TicksPerDay, which is right for the
// rate figures both ends share but would let a deadline crossing midnight
// fire up to 86 s early: a two-minute handshake could give up after half a
// minute.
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
    bool Passed() const { return armed_ && Elapsed() >= ticks_; }
    // Ticks until it passes; 0 once passed or when disarmed.
    int32_t TicksLeft() const { return armed_ && Elapsed() < ticks_ ? ticks_ - Elapsed() : 0; }

private:
    int32_t Elapsed() const {
        int32_t elapsed = TicksNow() - start_;
        return elapsed < 0 ? elapsed + kTicksInADay : elapsed;
    }
    bool armed_ = false;
    int32_t start_ = 0;   // tick at arming
    int32_t ticks_ = 0;   // length
};

}  // namespace zv
