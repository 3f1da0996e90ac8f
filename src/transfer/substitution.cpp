#include "transfer/substitution.h"

namespace zv {

ByteCounts CountBytes(std::span<const uint8_t> data) {
    ByteCounts counts{};
    for (uint8_t b : data) ++counts[b];
    return counts;
}

uint32_t TableLoad(const ByteCounts& counts, const SubstitutionTable& table) {
    uint32_t load = 0;
    for (uint8_t value : table) load += counts[value];
    return load;
}

SubstitutionTable ChooseTable(ByteCounts counts) {
    for (uint8_t special : kSpecialValues) counts[special] = 0xFFFF;
    struct Choice {
        size_t slot;         // position in the table
        uint8_t candidate;   // where the scan starts
    };
    static constexpr Choice kOrder[] = {{2, 0x9E}, {3, 0x82}, {4, 0x9B}, {0, 0x91}, {1, 0x93}};
    SubstitutionTable table{};
    for (const Choice& choice : kOrder) {
        uint8_t best = choice.candidate;
        for (int v = 0; v < 256; ++v) {
            if (counts[static_cast<size_t>(v)] < counts[best]) best = static_cast<uint8_t>(v);
        }
        table[choice.slot] = best;
        counts[best] = 0xFFFF;
    }
    return table;
}

void ApplySubstitution(std::span<uint8_t> data, const SubstitutionTable& table) {
    // The rules in the order the receiver applies them: a special value
    // first, then the substitutes in the order 13h, 11h, 1Eh, 02h, 1Bh.
    std::array<uint8_t, 256> map;
    for (int v = 0; v < 256; ++v) map[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    static constexpr size_t kSubstituteOrder[] = {1, 0, 2, 3, 4};
    for (auto it = std::rbegin(kSubstituteOrder); it != std::rend(kSubstituteOrder); ++it) {
        map[table[*it]] = kSpecialValues[*it];
    }
    for (size_t i = 0; i < kSpecialValues.size(); ++i) map[kSpecialValues[i]] = table[i];
    for (uint8_t& b : data) b = map[b];
}

}  // namespace zv
