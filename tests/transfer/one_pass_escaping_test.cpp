// The DATA block is substituted and escaped in one pass. What goes on the
// line must be what the two steps give: the block substituted whole, then
// escaped byte after byte with the raw byte before each.

#include <gtest/gtest.h>

#include <random>

#include "support/frames.h"
#include "transfer/substitution.h"

namespace zv::test {
namespace {

// Values that substitution swaps or escaping looks at, so that random
// blocks meet every rule, runs of CAN and CR next to '@' among them.
constexpr uint8_t kTricky[] = {0x02, 0x11, 0x13, 0x18, 0x1B, 0x1E, 0x0D, 0x8D, 0x40, 0xC0, 0x91,
                               0x93, 0x9E, 0x82, 0x9B, 0x00, 0x51, 0x53, 0x5E, 0x42, 0x5B, 0x0A};

Bytes RandomBlock(std::mt19937& rng, size_t length) {
    Bytes block(length);
    const uint32_t trickyShare = rng() % 5;   // 0 (none) to 4 (every byte) quarters
    for (uint8_t& b : block) {
        uint32_t r = rng();
        b = r % 4 < trickyShare ? kTricky[(r >> 8) % sizeof kTricky] : static_cast<uint8_t>(r >> 16);
    }
    return block;
}

SubstitutionTable RandomTable(std::mt19937& rng, const Bytes& block) {
    switch (rng() % 3) {
        case 0: return ChooseTable(CountBytes(block));
        case 1: return kFixedTable;
        default: {
            // Any table a packet may carry, special values and repeats too.
            SubstitutionTable table;
            for (uint8_t& v : table) v = rng() % 2 ? kTricky[rng() % sizeof kTricky] : static_cast<uint8_t>(rng());
            return table;
        }
    }
}

TEST(OnePassEscaping, SendsWhatSubstitutingThenEscapingSends) {
    std::mt19937 rng(20270103);
    for (EscapeSet set : {EscapeSet::Full, EscapeSet::Minimal}) {
        for (bool alt : {true, false}) {
            const FrameOptions options{alt, set, false};
            const SendRules& plain = SendRulesFor(set, alt);
            for (int round = 0; round < 400; ++round) {
                // Short blocks too, so that the end falls at every place of
                // the eight looked at together.
                const size_t length = round % 4 == 0 ? rng() % 24 : 1 + rng() % 4096;
                const Bytes block = RandomBlock(rng, length);
                const SubstitutionTable table = RandomTable(rng, block);
                const uint8_t previous = rng() % 2 ? kTricky[rng() % sizeof kTricky] : static_cast<uint8_t>(rng());
                SCOPED_TRACE(testing::Message() << (set == EscapeSet::Full ? "full" : "minimal")
                                                << (alt ? " ALT" : " OLD") << " round " << round);

                Bytes substituted = block;
                ApplySubstitution(substituted, table);
                const Bytes expected = EscapedRun(substituted, options, previous);

                Bytes sent = block;
                Bytes line(2 * length);
                line.resize(ReplaceAndEscape(sent.data(), sent.size(), previous, SubstitutingRules(table, plain), alt,
                                             line.data()));
                ASSERT_EQ(line, expected);
                ASSERT_EQ(sent, substituted);   // what the CRC is taken over

            }
        }
    }
}

}  // namespace
}  // namespace zv::test
