#include "link/tick_clock.h"

#include <algorithm>
#include <cstdint>

#include "host/host_records.h"
#include "host/module.h"
#include "zarvane/rate_codes.h"
#include "platform/clock.h"
#include "ui/format.h"

namespace zv {

int32_t TicksNow() { return MillisecondsNow() / 55; }

int32_t MillisecondsNow() {
    plat::LocalTime now = plat::GetLocalTime();
    return now.hour * 3600000 + now.minute * 60000 + now.second * 1000 + now.hundredths * 10;
}

int32_t MillisecondsSince(int32_t start) {
    int32_t elapsed = MillisecondsNow() - start;
    return elapsed < 0 ? elapsed + 86400000 : elapsed;
}

int32_t TicksSince(int32_t start) { return TicksBetween(start, TicksNow()); }

int32_t TicksBetween(int32_t start, int32_t now) {
    int32_t elapsed = now - start;
    if (elapsed < 0) elapsed += TicksPerDay;
    return elapsed;
}

uint16_t RateCps(int32_t start, int32_t bytes) {
    int32_t elapsed = TicksSince(start);
    if (elapsed <= 18) return 9999;
    // Large counts divide by ten first, as both ends always have; the product
    // is taken in 64 bits so a file of hundreds of megabytes cannot overflow
    // into a wrong rate.
    int64_t rate = bytes > 11000000 ? (int64_t{bytes / 10} * 182) / elapsed : (int64_t{bytes} * 182) / (elapsed * 10);
    // Above 65535 cps the figure saturates: a wrapped rate reads as a crawl,
    // and the back-off would pause for minutes on a fast line.
    if (rate > 0xFFFF) return 0xFFFF;
    if (rate < 0) return 0;
    return static_cast<uint16_t>(rate);
}

uint32_t MeasuredCps(int32_t start, int32_t bytes) {
    if (bytes <= 0) return 0;
    int64_t elapsed = std::max<int32_t>(TicksSince(start), 1);
    return static_cast<uint32_t>(std::min<int64_t>(int64_t{bytes} * 182 / (elapsed * 10), UINT32_MAX));
}

std::string DurationText(uint16_t seconds) {
    int hours = seconds / 3600;
    int minutes = (seconds % 3600) / 60;
    int rest = seconds % 60;
    if (hours != 0) return Format("%d:%02d:%02d min", hours, minutes, rest);
    if (minutes != 0) return Format("%02d:%02d minutes", minutes, rest);
    // "1 seconds" reads as a slip in every message that says how long a
    // file took.
    if (rest == 1) return "1 second";
    return Format("%d seconds", rest);
}

uint32_t ComPortRate(const Module& m) { return RateOfWord(ReadWord(m.link.portState.data(), 1)); }

}  // namespace zv
