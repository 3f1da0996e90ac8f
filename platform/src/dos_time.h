// Conversion between a file's modification time and the DOS date and time
// words, shared by the handle calls and the directory search.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace plat::detail {

struct DosDateTime {
    uint16_t date = 0;
    uint16_t time = 0;
};

// Local time; instants outside the DOS range (1980 to 2107) clamp to its ends.
DosDateTime ToDosDateTime(time_t instant);
// nullopt when a field is out of range (month 0, minute 60, ...).
std::optional<time_t> FromDosDateTime(uint16_t date, uint16_t time);

}  // namespace plat::detail
