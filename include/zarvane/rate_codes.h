// The rate word of the port state (offset 1 of the block GetPortState
// fills): a code for each speed of the table, or, below the codes, the
// speed itself.
#pragma once

#include <cstdint>
#include <iterator>

namespace zv {

struct RateCode {
    uint16_t word;
    uint32_t bitsPerSecond;
};

// Slowest first; the codes end at 256000 and have no 115200 or 230400.
inline constexpr RateCode kRateCodes[] = {
    {0xFF10, 110},   {0xFF11, 300},   {0xFF12, 600},    {0xFF13, 1200},  {0xFF14, 2400},
    {0xFF15, 4800},  {0xFF16, 9600},  {0xFF17, 14400},  {0xFF18, 19200}, {0xFF1B, 38400},
    {0xFF1F, 56000}, {0xFF23, 128000}, {0xFF27, 256000},
};
// The fastest speed a rate word can say: the table's last code.
inline constexpr uint32_t kFastestCodedRate = kRateCodes[std::size(kRateCodes) - 1].bitsPerSecond;

// The rate word a host puts in the port state for a speed: the code where
// the table has one, the speed itself below the codes, else the nearest
// code below, so time-outs and estimates are never shorter than the line
// needs.
uint16_t RateWord(uint32_t bitsPerSecond);
// The speed a rate word says: the code's speed, or the word itself.
uint32_t RateOfWord(uint16_t word);

}  // namespace zv
