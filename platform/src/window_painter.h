// Drawing a window tree into cells: what every renderer does before it
// shows the cells somewhere.
#pragma once

#include "platform/window.h"

namespace plat {

struct CellGrid;

// Draws `window` and its descendants into `grid` - all of them when
// `force`, otherwise only the invalid ones that are drawing (redraw flag
// on) and the children of every window drawn, since its erasing covered
// them. A framed top-level window gets its frame and caption first.
// Hidden windows and their children are skipped.
void PaintWindowTree(CellGrid& grid, HWND window, bool force);

}  // namespace plat
