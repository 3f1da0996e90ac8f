/*
 * Pins the exact text returned by three string helpers: one fills printf-style conversions, two
 * shorten a text to a limit counted in bytes. The tests share no state, and the cut tests walk
 * tables of input, limit and expected result. A kept line end or the inserted dots count toward
 * the limit.
 */
#include "ui/format.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(Format, ConversionsTheMessagesUse) {
    EXPECT_EQ(Format("%d %u %ld %s %c %02d %02x %%", -3, 7u, int32_t{100000}, "ok", 'z', 5, 27),
              "-3 7 100000 ok z 05 1b %");
    EXPECT_EQ(Format("%04d|%-4d|%5s|%.2s", 12, 3, "ab", "xyz"), "0012|3   |   ab|xy");
    // The width of five includes the sign, so only two zeros are added, after the minus.
    EXPECT_EQ(Format("%05d", -42), "-0042");
    EXPECT_EQ(Format("%u %x", -1, -1), "4294967295 ffffffff");
}

TEST(Format, MismatchedOrMissingArgumentsNeverReadAnythingElse) {
    EXPECT_EQ(Format("%s and %d", 5, "text"), "5 and 0");
    // Conversions left without an argument print nothing, but the literal spaces between them
    // stay.
    EXPECT_EQ(Format("%d %s %d", 1), "1  ");
    EXPECT_EQ(Format("trailing %"), "trailing ");
}

TEST(Format, ALineCutKeepsItsLineEnd) {
    struct Case {
        std::string text;
        size_t limit;
        std::string cut;
    };
    // With limit 6, CR and LF take two bytes, leaving four for text.
    const Case cases[] = {
        {"abcdef\r\n", 6, "abcd\r\n"},
        {"abcdef\r\n", 8, "abcdef\r\n"},
        {"ab\r\ncdef\r\n", 7, "ab\r\nc\r\n"},  // only the closing line end is kept
        {"abcdef", 4, "abcd"},
        {"\r\n\r\n", 3, "\r\n\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(CutLineTo(c.text, c.limit), c.cut) << c.text;
}

TEST(Format, APathCutInTheMiddleKeepsItsStartAndName) {
    struct Case {
        std::string text;
        size_t limit;
        std::string cut;
    };
    // Limit 24 less three dots leaves 21 bytes: 11 from the start, 10 from the end. Limit 2 has no
    // room for dots, so the text is simply cut.
    const Case cases[] = {
        {"/home/u/in/FILE.ZIP", 19, "/home/u/in/FILE.ZIP"},
        {"/home/user/Downloads/incoming/FILE.ZIP", 24, "/home/user/...g/FILE.ZIP"},
        {"/home/user/Downloads/incoming/FILE.ZIP", 30, "/home/user/Dow...ming/FILE.ZIP"},
        {"abcdefghij", 7, "ab...ij"},
        // Never inside a character: a whole one goes instead.
        {"\xC3\xA9\xC3\xA9\xC3\xA9/\xC3\xA9\xC3\xA9\xC3\xA9", 9, "...\xC3\xA9\xC3\xA9"},
        {"abcdef", 2, "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(CutMiddleTo(c.text, c.limit), c.cut) << c.text;
}

}  // namespace
}  // namespace zv
