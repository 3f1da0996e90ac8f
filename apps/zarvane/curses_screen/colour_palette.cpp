/*
 * Maps RGB colours to the nearest of sixteen fixed terminal colours, or the first eight of them.
 * Where there are no colours to map to, brightness alone decides whether a cell is inverted.
 * Everything here is computed from the arguments and one constant table, with no state kept
 * between calls.
 */
#include "colour_palette.h"

#include <array>
#include <limits>

namespace zarvane {

namespace {

// The position in this table is the terminal colour number, so the order matters.
constexpr std::array<plat::COLORREF, 16> kStandard = {
    plat::RGB(0, 0, 0),       plat::RGB(128, 0, 0),   plat::RGB(0, 128, 0),   plat::RGB(128, 128, 0),
    plat::RGB(0, 0, 128),     plat::RGB(128, 0, 128), plat::RGB(0, 128, 128), plat::RGB(192, 192, 192),
    plat::RGB(128, 128, 128), plat::RGB(255, 0, 0),   plat::RGB(0, 255, 0),   plat::RGB(255, 255, 0),
    plat::RGB(0, 0, 255),     plat::RGB(255, 0, 255), plat::RGB(0, 255, 255), plat::RGB(255, 255, 255),
};
constexpr int kBlack = 0;
constexpr int kWhite = 7;

int Red(plat::COLORREF c) { return static_cast<int>(c & 0xFF); }
int Green(plat::COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(plat::COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Compares squared distances in RGB, and a tie keeps the lower number. Pure red is 9 among sixteen
// colours; among eight it is 1, at distance 127 * 127 = 16129.
int Nearest(plat::COLORREF colour, int count) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count && i < static_cast<int>(kStandard.size()); ++i) {
        const plat::COLORREF c = kStandard[static_cast<size_t>(i)];
        const int dr = Red(c) - Red(colour);
        const int dg = Green(c) - Green(colour);
        const int db = Blue(c) - Blue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Perceived brightness, 0 to 255.
int Luminance(plat::COLORREF c) { return (Red(c) * 299 + Green(c) * 587 + Blue(c) * 114) / 1000; }

}  // namespace

TerminalColours MapColours(plat::COLORREF fg, plat::COLORREF bg, int count) {
    TerminalColours colours{Nearest(fg, count), Nearest(bg, count)};
    if (colours.fg == colours.bg && fg != bg) colours.fg = Luminance(bg) < 128 ? kWhite : kBlack;
    return colours;
}

bool ShowsInverted(plat::COLORREF fg, plat::COLORREF bg) { return Luminance(bg) < Luminance(fg); }

// The index wraps at the table's size, so 17 gives entry 1.
plat::COLORREF StandardColour(int index) { return kStandard[static_cast<size_t>(index) % kStandard.size()]; }

}  // namespace zarvane
