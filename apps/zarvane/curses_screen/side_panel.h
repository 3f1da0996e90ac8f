// Cells the host shows on the terminal beside the windows (a picture that
// arrives during a transfer), in the room the windows leave: at the right
// of them when the terminal is wide enough, else below them, else not at
// all. The windows then lie in the part of the terminal left to them,
// centred there as usual, the status window in its compact form where
// only that leaves the panel room.
#pragma once

#include "window_compositor.h"

namespace zarvane {

class SidePanel {
public:
    virtual ~SidePanel() = default;
    // Whether the panel has something to show now; asked once a frame.
    virtual bool Wanted() = 0;
    // Draws into the region of `frame` at (`x`, `y`), `columns` x `rows`
    // cells, for a terminal of `colours` colours (16, 8 or 0).
    virtual void Draw(TerminalFrame& frame, int x, int y, int columns, int rows, int colours) = 0;
    // The terminal has no room for the panel in this frame.
    virtual void NoRoom() {}
};

struct PanelPlacement {
    enum class Where { Beside, Below, Nowhere };
    Where where = Where::Nowhere;
    int windowsColumns = 0;   // the part of the terminal the windows get, from its top-left corner
    int windowsRows = 0;
    int x = 0;                // the panel's region
    int y = 0;
    int columns = 0;
    int rows = 0;
};

// The smallest region a panel is given.
inline constexpr int kPanelMinColumns = 16;
inline constexpr int kPanelMinRows = 5;

// Where a panel goes on a terminal of `columns` x `rows` whose windows need
// `windowsWidth` x `windowsHeight` cells (0 x 0: no windows); one blank
// column or row parts it from them, and belongs to the windows' part (a
// terminal one larger than a window is what the status window asks for).
PanelPlacement PlacePanel(int columns, int rows, int windowsWidth, int windowsHeight);

// A frame of a terminal of `columns` x `rows` (`colours`: 16, 8 or 0) with
// the windows and the panel, placed as PlacePanel says for the windows in
// their full form or, where only that leaves the panel room, in their
// compact form; without room for the panel, the windows alone, and the
// panel is told. `windowsPart` gets
// the part of the terminal the windows were composed in (a click there
// goes to the compositor with that size).
TerminalFrame ComposeWithPanel(WindowCompositor& compositor, SidePanel& panel, int columns, int rows, int colours,
                               plat::SIZE& windowsPart);

}  // namespace zarvane
