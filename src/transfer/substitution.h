// Code substitution of data blocks.
//
// The five byte values that framing would have to escape (XON, XOFF, the
// escape prefix, STX, ESC) are swapped with five values that occur rarely in
// the block; the table of swaps travels with the packet. Applying the same
// table twice gives the data back, which is how the receiver undoes it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/escaping.h"

namespace zv {

// Substitutes for 11h, 13h, 1Eh, 02h, 1Bh, in that order.
using SubstitutionTable = std::array<uint8_t, 5>;
inline constexpr std::array<uint8_t, 5> kSpecialValues = {0x11, 0x13, 0x1E, 0x02, 0x1B};
// The table of a sender that does not substitute: each special value + 40h.
inline constexpr SubstitutionTable kFixedTable = {0x51, 0x53, 0x5E, 0x42, 0x5B};

using ByteCounts = std::array<uint16_t, 256>;

ByteCounts CountBytes(std::span<const uint8_t> data);
// How many bytes of the block are values the table substitutes for.
uint32_t TableLoad(const ByteCounts& counts, const SubstitutionTable& table);
// The five rarest values, chosen in the order 1Eh, 02h, 1Bh, 11h, 13h from
// the starting candidates 9Eh, 82h, 9Bh, 91h, 93h; a value replaces the
// candidate only when it is strictly rarer, so ties go to the candidate,
// then to the lowest value.
SubstitutionTable ChooseTable(ByteCounts counts);
// Swaps each special value with its substitute, in place.
void ApplySubstitution(std::span<uint8_t> data, const SubstitutionTable& table);
// The rules that send a block substituted by the table (`plain`, from
// SendRulesFor, gives the escape set and mode): with ReplaceAndEscape the
// block is substituted and escaped in one pass.
SendRules SubstitutingRules(const SubstitutionTable& table, const SendRules& plain);

}  // namespace zv
