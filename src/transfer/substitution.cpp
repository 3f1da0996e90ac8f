#include "transfer/substitution.h"

namespace zv {

ByteCounts CountBytes(std::span<const uint8_t> data) {
    // Four tallies, summed at the end: a run of equal bytes would otherwise
    // make every count wait for the one before it.
    std::array<std::array<uint16_t, 256>, 4> tally{};
    size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        ++tally[0][data[i]];
        ++tally[1][data[i + 1]];
        ++tally[2][data[i + 2]];
        ++tally[3][data[i + 3]];
    }
    for (; i < data.size(); ++i) ++tally[0][data[i]];
    ByteCounts counts{};
    for (size_t v = 0; v < counts.size(); ++v) {
        counts[v] = static_cast<uint16_t>(tally[0][v] + tally[1][v] + tally[2][v] + tally[3][v]);
    }
    return counts;
}

uint32_t TableLoad(const ByteCounts& counts, const SubstitutionTable& table) {
    uint32_t load = 0;
    for (uint8_t value : table) load += counts[value];
    return load;
}

namespace {

struct Rare {
    uint16_t count;
    uint8_t value;
};

// The five rarest values, rarest first, equal counts by value: one pass.
std::array<Rare, 5> FiveRarest(const ByteCounts& counts) {
    std::array<Rare, 5> rarest{};
    size_t held = 0;
    for (int v = 0; v < 256; ++v) {
        uint16_t count = counts[static_cast<size_t>(v)];
        if (held == rarest.size() && count >= rarest.back().count) continue;
        size_t at = held < rarest.size() ? held++ : rarest.size() - 1;
        for (; at > 0 && rarest[at - 1].count > count; --at) rarest[at] = rarest[at - 1];
        rarest[at] = {count, static_cast<uint8_t>(v)};
    }
    return rarest;
}

// The rarest value, the candidate when it is as rare as any: the plain scan.
uint8_t RarestByScan(const ByteCounts& counts, uint8_t candidate) {
    uint8_t best = candidate;
    for (int v = 0; v < 256; ++v) {
        if (counts[static_cast<size_t>(v)] < counts[best]) best = static_cast<uint8_t>(v);
    }
    return best;
}

}  // namespace

SubstitutionTable ChooseTable(ByteCounts counts) {
    for (uint8_t special : kSpecialValues) counts[special] = 0xFFFF;
    struct Choice {
        size_t slot;         // position in the table
        uint8_t candidate;   // wins every tie
    };
    static constexpr Choice kOrder[] = {{2, 0x9E}, {3, 0x82}, {4, 0x9B}, {0, 0x91}, {1, 0x93}};
    // A chosen value counts as 0xFFFF from then on. Each choice takes one
    // value, so the rarest one left is always among the five found up front:
    // the first whose count has not been changed by a choice.
    const std::array<Rare, 5> rarest = FiveRarest(counts);
    SubstitutionTable table{};
    for (const Choice& choice : kOrder) {
        const Rare* left = rarest.data();
        while (counts[left->value] != left->count) ++left;
        uint8_t best;
        if (left->count == 0xFFFF) {
            // Nothing left is rarer than a chosen value: ties with those too.
            best = RarestByScan(counts, choice.candidate);
        } else {
            best = counts[choice.candidate] == left->count ? choice.candidate : left->value;
        }
        table[choice.slot] = best;
        counts[best] = 0xFFFF;
    }
    return table;
}

namespace {

struct Swap {
    uint8_t from;
    uint8_t to;
};

// What each value of the table becomes, in the order the swaps are made, a
// later one winning where two meet: the receiver applies the rules with a
// special value first, then the substitutes in the order 13h, 11h, 1Eh,
// 02h, 1Bh.
std::array<Swap, 10> SwapsOf(const SubstitutionTable& table) {
    std::array<Swap, 10> swaps{};
    size_t at = 0;
    static constexpr size_t kSubstituteOrder[] = {1, 0, 2, 3, 4};
    for (auto it = std::rbegin(kSubstituteOrder); it != std::rend(kSubstituteOrder); ++it) {
        swaps[at++] = {table[*it], kSpecialValues[*it]};
    }
    for (size_t i = 0; i < kSpecialValues.size(); ++i) swaps[at++] = {kSpecialValues[i], table[i]};
    return swaps;
}

}  // namespace

void ApplySubstitution(std::span<uint8_t> data, const SubstitutionTable& table) {
    std::array<uint8_t, 256> map;
    for (int v = 0; v < 256; ++v) map[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    for (Swap swap : SwapsOf(table)) map[swap.from] = swap.to;
    for (uint8_t& b : data) b = map[b];
}

SendRules SubstitutingRules(const SubstitutionTable& table, const SendRules& plain) {
    SendRules rules = plain;
    for (Swap swap : SwapsOf(table)) rules[swap.from] = plain[swap.to];
    return rules;
}

}  // namespace zv
