#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace plat {

namespace {

std::mutex sourceMutex;
TimeSource installedSource;
// Whether a source is installed: without one (every run but the tests') the
// time is read without taking the lock or copying the source, several times
// a block.
std::atomic<bool> sourceInstalled{false};

// The clock read: the coarse one where it ticks at least every hundredth
// of a second, the finest step the time is given in; it costs a fraction
// of the precise one, and a transfer reads the time several times a block.
clockid_t ReadClock() {
    static const clockid_t clock = [] {
        struct timespec step {};
        bool fineEnough = clock_getres(CLOCK_REALTIME_COARSE, &step) == 0 && step.tv_sec == 0 &&
                          step.tv_nsec <= 10'000'000;
        return fineEnough ? CLOCK_REALTIME_COARSE : CLOCK_REALTIME;
    }();
    return clock;
}

LocalTime SystemLocalTime() {
    struct timespec now {};
    clock_gettime(ReadClock(), &now);
    // The calendar fields change once a second; a transfer asks for the
    // time several times a block, and the time zone rules behind
    // localtime_r are the costly part.
    thread_local time_t cachedSecond = -1;
    thread_local struct tm cached {};
    LocalTime result;
    if (now.tv_sec != cachedSecond) {
        if (localtime_r(&now.tv_sec, &cached) == nullptr) {
            cachedSecond = -1;
            return result;
        }
        cachedSecond = now.tv_sec;
    }
    const struct tm& local = cached;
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
    if (!sourceInstalled.load(std::memory_order_acquire)) return SystemLocalTime();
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
    sourceInstalled.store(static_cast<bool>(installedSource), std::memory_order_release);
}

}  // namespace plat
