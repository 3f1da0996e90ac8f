// Local time of day through a replaceable source, so tests drive time-outs,
// midnight and rates without sleeping.
#pragma once

#include <functional>

namespace plat {

struct LocalTime {
    int year = 1980;      // full year, e.g. 2026
    int month = 1;        // 1 to 12
    int day = 1;          // 1 to 31
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    int second = 0;       // 0 to 59
    int hundredths = 0;   // 0 to 99
};

using TimeSource = std::function<LocalTime()>;

// The current local time from the installed source (the system clock unless
// a source was installed).
LocalTime GetLocalTime();
// Installs a source for the whole process; an empty function restores the
// system clock.
void SetTimeSource(TimeSource source);

}  // namespace plat
