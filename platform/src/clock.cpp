#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace plat {

namespace {

std::mutex sourceMutex;
TimeSource installedSource;

LocalTime SystemLocalTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    LocalTime result;
    if (localtime_r(&now.tv_sec, &local) == nullptr) return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    // A leap second is folded into :59 so callers can rely on the range.
    result.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    result.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return result;
}

}  // namespace

LocalTime GetLocalTime() {
    TimeSource source;
    {
        std::lock_guard lock(sourceMutex);
        source = installedSource;
    }
    // Called outside the lock: a simulated clock may install another source.
    return source ? source() : SystemLocalTime();
}

void SetTimeSource(TimeSource source) {
    std::lock_guard lock(sourceMutex);
    installedSource = std::move(source);
}

}  // namespace plat
