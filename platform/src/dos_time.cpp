/*
 * Packs a Unix instant into the DOS date and time words and unpacks them again, going through the
 * process's local time zone both ways. The year fills the top seven bits as an offset from 1980,
 * and seconds are stored halved, so a round trip turns 13:45:31 into 13:45:30.
 */
#include "dos_time.h"

#include <algorithm>

namespace plat::detail {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;

}  // namespace

DosDateTime ToDosDateTime(time_t instant) {
    struct tm local {};
    if (localtime_r(&instant, &local) == nullptr) return {};
    int year = local.tm_year + 1900;
    if (year < kFirstYear) return {static_cast<uint16_t>((1 << 5) | 1), 0};
    if (year > kLastYear) {
        return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    }
    // A leap second would overflow the 5-bit field.
    int second = std::min(local.tm_sec, 59);
    DosDateTime result;
    // tm_mon counts from 0 but DOS months from 1. 15 March 2024 gives 44 << 9 | 3 << 5 | 15, which
    // is 0x586F.
    result.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    result.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    return result;
}

std::optional<time_t> FromDosDateTime(uint16_t date, uint16_t time) {
    int day = date & 0x1F;
    int month = (date >> 5) & 0x0F;
    int year = kFirstYear + (date >> 9);
    int second = (time & 0x1F) * 2;
    int minute = (time >> 5) & 0x3F;
    int hour = time >> 11;
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // let the zone rules decide summer time
    time_t instant = mktime(&local);
    // Years start at 1980 here, so -1 can only mean failure.
    if (instant == static_cast<time_t>(-1)) return std::nullopt;
    return instant;
}

}  // namespace plat::detail
