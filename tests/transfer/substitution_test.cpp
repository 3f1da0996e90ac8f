// Code substitution and block arithmetic.

#include "transfer/substitution.h"

#include <gtest/gtest.h>

#include "transfer/blocks.h"

namespace zv {
namespace {

// Checks the choice, counting, swapping and load of substitution tables, then the block and
// file-number arithmetic, with plain calls on small inputs and no engine or line. CountBytes feeds
// both ChooseTable and TableLoad, and ApplySubstitution takes the table chosen. The tests share no
// state and can run in any order.
TEST(Substitution, TablesOfTheExamples) {
    std::vector<uint8_t> zeros(1024, 0);
    EXPECT_EQ(ChooseTable(CountBytes(zeros)), (SubstitutionTable{0x91, 0x93, 0x9E, 0x82, 0x9B}));
    std::vector<uint8_t> high;
    for (int v = 0x80; v <= 0xFF; ++v) high.push_back(static_cast<uint8_t>(v));
    // Each value from 0x80 up occurs once, so the five substitutes come from below 0x80, where
    // nothing is counted.
    EXPECT_EQ(ChooseTable(CountBytes(high)), (SubstitutionTable{0x04, 0x05, 0x00, 0x01, 0x03}));
}

// Every byte counted once, whatever the length's remainder by four.
TEST(Substitution, CountsEveryByteOfABlockOfAnyLength) {
    for (size_t length : {size_t{0}, size_t{3}, size_t{1023}, size_t{4096}}) {
        std::vector<uint8_t> data(length, 0x41);
        // A distinct last byte exposes a skipped tail: 1023 bytes must count as 1022 and 1. An
        // empty vector has no back() to change.
        if (length != 0) data.back() = 0x42;
        ByteCounts counts = CountBytes(data);
        EXPECT_EQ(counts[0x41], length == 0 ? 0 : length - 1) << length;
        EXPECT_EQ(counts[0x42], length == 0 ? 0 : 1) << length;
    }
}

TEST(Substitution, SwapsPairsSoApplyingTwiceRestoresTheData) {
    std::vector<uint8_t> data;
    // 7 is odd, so i * 7 runs through all 256 byte values, 16 times each, and both branches below
    // are reached.
    for (int i = 0; i < 4096; ++i) data.push_back(static_cast<uint8_t>(i * 7));
    auto original = data;
    SubstitutionTable table = ChooseTable(CountBytes(data));
    ApplySubstitution(data, table);
    // Each special value now stands exactly where its substitute stood.
    for (size_t i = 0; i < data.size(); ++i) {
        for (size_t s = 0; s < 5; ++s) {
            if (original[i] == table[s]) {
                EXPECT_EQ(data[i], kSpecialValues[s]) << i;
            }
            if (original[i] == kSpecialValues[s]) {
                EXPECT_EQ(data[i], table[s]) << i;
            }
        }
    }
    ApplySubstitution(data, table);
    EXPECT_EQ(data, original);
}

TEST(Substitution, LoadCountsTheBytesEqualToSubstitutes) {
    std::vector<uint8_t> data = {0x91, 0x91, 0x93, 0x00, 0x9B, 0x42};
    // 0x91 twice, 0x93 and 0x9B once each make 4.
    EXPECT_EQ(TableLoad(CountBytes(data), SubstitutionTable{0x91, 0x93, 0x9E, 0x82, 0x9B}), 4u);
}

TEST(Blocks, CountsAndLastBlockLengths) {
    struct Case {
        uint32_t size;
        uint32_t blocks;
        uint16_t last;
    };
    const uint16_t bs = 1024;
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{1023, 1, 1023}, Case{1024, 1, 1024}, Case{1025, 2, 1},
                   Case{4096, 4, 1024}}) {
        EXPECT_EQ(BlockCountFor(c.size, bs), c.blocks) << c.size;
        // An empty file has no last block to ask about.
        if (c.blocks != 0) {
            auto blocks = static_cast<uint16_t>(c.blocks);
            EXPECT_EQ(BlockLength(c.size, bs, blocks, blocks), c.last) << c.size;
            // A short last block counts by its real length: 1025 here, not 2048.
            EXPECT_EQ(BytesThrough(c.size, bs, blocks, blocks), static_cast<int32_t>(c.size)) << c.size;
        }
    }
    EXPECT_EQ(BytesThrough(5000, bs, 5, 0), 0);
    EXPECT_EQ(BytesThrough(5000, bs, 5, 2), 2048);
    EXPECT_EQ(UsableBlockSize(0), 1024);
    EXPECT_EQ(UsableBlockSize(65535), 4096);
    EXPECT_EQ(UsableBlockSize(512), 512);
}

TEST(Blocks, FileNumbersWrapAndLateAnswersStayLate) {
    EXPECT_TRUE(IsLaterFile(4, 3));
    EXPECT_FALSE(IsLaterFile(2, 3));
    EXPECT_FALSE(IsLaterFile(3, 3));
    EXPECT_FALSE(IsLaterFile(255, 0));   // file 255's late answer while file 0 is sent
    // File 0 follows 255, so a plain comparison of the numbers would fail here.
    EXPECT_TRUE(IsLaterFile(0, 255));
}

}  // namespace
}  // namespace zv
