// The windows' RGB colours on a terminal's small palette.
#pragma once

#include "platform/paint.h"

namespace zarvane {

struct TerminalColours {
    int fg = 0;  // terminal colour number of the text
    int bg = 0;  // terminal colour number of the background
};

// The nearest of the first `count` standard terminal colours (8 or 16:
// black, red, green, yellow, blue, magenta, cyan, white, then their bright
// forms). Text whose colour differs from its background never ends up in
// the background's colour: it becomes black or white instead.
TerminalColours MapColours(plat::COLORREF fg, plat::COLORREF bg, int count);
// For a terminal without colours: the cell shows inverted when its
// background is darker than its text (the filled part of a bar, a
// highlighted button).
bool ShowsInverted(plat::COLORREF fg, plat::COLORREF bg);
// Standard terminal colour number `index` (0 to 15) as RGB: MapColours
// gives that number back for it.
plat::COLORREF StandardColour(int index);

}  // namespace zarvane
