// Blocks in which nearly every byte travels escaped: with 4096-byte blocks
// their frames are about twice the block's size. Both sides send such files
// at once, under each escape set that escapes the pattern.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

Bytes Repeated(const Bytes& unit, size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = unit[i % unit.size()];
    return data;
}

struct Pattern {
    const char* name;
    Bytes unit;
    const char* minimal;   // MinimalBlocks on both sides
};

TEST(EscapeHeavy, FramesOfTwiceTheBlockArriveWholeBothWaysAtOnce) {
    const Pattern patterns[] = {
        {"CAN after CAN, full set", {0x18}, "0"},
        {"CAN after CAN, minimal set", {0x18}, "1"},
        {"91h and 93h", {0x91, 0x93}, "0"},
        {"CR and @", {0x0D, 0x40}, "0"},
        {"CR and @ with bit 7", {0x8D, 0xC0}, "0"},
    };
    // Three whole blocks and a short one.
    const size_t size = 3 * 4096 + 1000;
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        LineOptions o;
        o.bitsPerSecond = 1000000;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("BlockSize", "4096");
            e->SetSetting("MinimalBlocks", p.minimal);
            e->KeepErrorLog();
        }
        Bytes data = Repeated(p.unit, size);
        line.a.Offer("A.BIN", data);
        line.b.Offer("B.BIN", data);
        line.StartBoth();
        ASSERT_TRUE(line.Run(10 * 60 * 1000).finished);
        EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
        EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
        EXPECT_TRUE(line.b.Received("A.BIN") == data);
        EXPECT_TRUE(line.a.Received("B.BIN") == data);
        EXPECT_THAT(line.a.errorLog() + line.b.errorLog(), Not(HasSubstr("RxBuf Overflow")));
        // The pattern really doubled on the line.
        EXPECT_GT(line.statsAToB().carried, 19 * size / 10);
        EXPECT_GT(line.statsBToA().carried, 19 * size / 10);
    }
}

}  // namespace
}  // namespace zv::test
