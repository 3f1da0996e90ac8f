// The tick clock: 55-ms ticks since midnight, and rate arithmetic on it.
//
// Every time-out, deadline and throughput figure is counted in ticks. The
// clock starts again near 0 at midnight; an elapsed time that comes out
// negative has TicksPerDay added, so a deadline armed before midnight still
// fires after it.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

struct Module;

// What an elapsed time that crossed midnight gets added. It is 24 x 65520,
// not the 1570909 ticks a day really has: the rates and time-outs of both
// ends are computed with this value.
inline constexpr int32_t TicksPerDay = 1572480;
// The ticks a day really has, 86400000 / 55 rounded down.
inline constexpr int32_t kTicksInADay = 1570909;

int32_t TicksNow();
// Ticks since `start`, never negative.
int32_t TicksSince(int32_t start);
// The same from a `now` already read.
int32_t TicksBetween(int32_t start, int32_t now);
// Milliseconds since midnight, to the clock's hundredth of a second: for
// the round trip and the pauses, which ticks of 55 ms measure too coarsely.
int32_t MillisecondsNow();
// Milliseconds since `start`, across midnight too; never negative.
int32_t MillisecondsSince(int32_t start);
// Bytes per second since `start`; 9999 while about a second or less has
// passed. A rate above 65535 saturates at 65535.
uint16_t RateCps(int32_t start, int32_t bytes);
// Bytes per second since `start`, as measured: no placeholder for a short
// time (at least one tick counts as passed) and no 16-bit limit. For the
// records of a finished file.
uint32_t MeasuredCps(int32_t start, int32_t bytes);
// "1:02:05 min", "02:05 minutes" or "5 seconds".
std::string DurationText(uint16_t seconds);
// The line's rate in bits per second from the port state the set-up read.
uint32_t ComPortRate(const Module& m);

}  // namespace zv
