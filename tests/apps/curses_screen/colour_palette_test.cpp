/*
 * Checks which terminal colour numbers a pair of system colours becomes on 16-colour and 8-colour
 * terminals, and which pairs count as inverted when there are no colours.
 */
#include "colour_palette.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

using plat::COLORREF;
using plat::GetSysColor;

TEST(ColourPalette, SystemColoursMapToDistinctTerminalColours) {
    struct Case {
        const char* name;
        COLORREF fg;
        COLORREF bg;
        int count;
        TerminalColours expected;
    };
    const COLORREF window = GetSysColor(plat::COLOR_WINDOW);
    const COLORREF text = GetSysColor(plat::COLOR_WINDOWTEXT);
    const COLORREF grey = GetSysColor(plat::COLOR_GRAYTEXT);
    // With 8 colours only the numbers 0 to 7 exist, so the window background expected as 15 among
    // 16 becomes 7, and grey text moves from 8 to 0 to stay apart from it.
    const Case cases[] = {
        {"dialog text, 16 colours", text, window, 16, {0, 15}},
        {"dialog text, 8 colours", text, window, 8, {0, 7}},
        {"a bar's filled part", window, text, 8, {7, 0}},
        {"a focused button", GetSysColor(plat::COLOR_HIGHLIGHTTEXT), GetSysColor(plat::COLOR_HIGHLIGHT), 16, {15, 4}},
        {"disabled text, 16 colours", grey, window, 16, {8, 15}},
        {"disabled text, 8 colours: grey would vanish on white", grey, window, 8, {0, 7}},
    };
    for (const Case& c : cases) {
        const TerminalColours got = MapColours(c.fg, c.bg, c.count);
        EXPECT_EQ(got.fg, c.expected.fg) << c.name;
        EXPECT_EQ(got.bg, c.expected.bg) << c.name;
    }
    EXPECT_TRUE(ShowsInverted(window, text)) << "without colours, a bar's filled part is reversed";
    EXPECT_FALSE(ShowsInverted(text, window));
}

}  // namespace
}  // namespace zarvane
