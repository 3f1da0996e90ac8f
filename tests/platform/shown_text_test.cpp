#include "platform/shown_text.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(ShownTextTest, WritesOutWhatWouldSteerTheTerminalOrTheReadingOrder) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"REPORT.TXT", "REPORT.TXT"},
        {"caf\xC3\xA9 \xE2\x94\x80", "caf\xC3\xA9 \xE2\x94\x80"},   // letters and box drawing stay
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"tab\there\r\nbell\x07\x7F", "tab\\x09here\\x0D\\x0Abell\\x07\\x7F"},
        {"\xC2\x9B" "31m", "\\u009B31m"},                            // C1 CSI, as UTF-8
        {"x\x9By", "x\\u009By"},                                     // a stray byte is Latin-1: C1 too
        {"a\xE2\x80\xAEgpj.exe", "a\\u202Egpj.exe"},                 // right-to-left override
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200E\\u200F\\u061C"},
        {"\xE2\x80\xAF", "\xE2\x80\xAF"},                             // a narrow space is no override
    };
    for (const Case& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

TEST(ShownTextTest, KeepsLineEndsOnlyWhenAsked) {
    EXPECT_EQ(ShownText("one\r\ntwo\nthree\rfour", true), "one\ntwo\nthree\\x0Dfour");
    EXPECT_EQ(ShownText("one\ntwo"), "one\\x0Atwo");
}

}  // namespace
}  // namespace plat
