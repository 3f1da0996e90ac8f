#include "platform/charset.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(OemToAnsi, KeepsUtf8AndShowsOtherBytesAsCodePage437) {
    struct Case {
        std::string oem, ansi;
    };
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"\x01\x1b\x7f", "\x01\x1b\x7f"},                       // controls pass
        {"\x82", "\u00e9"},                                     // é
        {"caf\xc3\xa9", "caf\u00e9"},                           // valid UTF-8 é stays
        {"\xb0\xb1\xb2", "\u2591\u2592\u2593"},                  // shades
        {"\xc9\xcd\xcd", "\u2554\u2550\u2550"},                  // box drawing
        {"\xcd\xbb", "\u037b"},  // "═╗" that happens to be valid UTF-8 stays UTF-8
        {"\xe1\xe3\xff", "\u00df\u03c0\u00a0"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},               // 4-byte UTF-8
        {"\xc3", "\u251c"},                                     // truncated lead
        {"\xc3(", "\u251c("},
        {"\xc0\x80", "\u2514\u00c7"},                           // overlong NUL
        {"\xe0\x80\xaf", "\u03b1\u00c7\u00bb"},                 // overlong '/'
        {"\xed\xa0\x80", "\u03c6\u00e1\u00c7"},                 // surrogate
        {"\xf4\x90\x80\x80", "\u2320\u00c9\u00c7\u00c7"},       // past U+10FFFF
        {"\x80\x81", "\u00c7\u00fc"},                           // stray continuations
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(OemToAnsi(c.oem), c.ansi);
    }
}

TEST(OemToAnsi, EveryHighByteBecomesOneValidCharacter) {
    // The output of a conversion is valid UTF-8, so converting it again must
    // change nothing; a wrong table entry that produced bad UTF-8 would.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string once = OemToAnsi(std::string(1, static_cast<char>(byte)));
        SCOPED_TRACE(byte);
        EXPECT_GE(once.size(), 2u);
        EXPECT_LE(once.size(), 3u);
        EXPECT_EQ(OemToAnsi(once), once);
    }
}

TEST(AnsiCase, ChangesAsciiLettersOnly) {
    std::string text = "Zarvane \u00c4\u00e4 [az]@";
    std::string upper = text;
    AnsiUpper(upper);
    EXPECT_EQ(upper, "ZARVANE \u00c4\u00e4 [AZ]@");
    AnsiLower(upper);
    EXPECT_EQ(upper, "zarvane \u00c4\u00e4 [az]@");
    EXPECT_EQ(AnsiToOem("\u00e9\x82"), "\u00e9\x82");
}

}  // namespace
}  // namespace plat
