/*
 * Divides the terminal between the windows and a side panel, then builds one frame from both.
 * PlacePanel is plain arithmetic on sizes; ComposeWithPanel tries it with the windows' full size
 * and, failing that, their compact size, has the compositor draw into the part allotted, and lets
 * the panel draw into its region of the same frame.
 */
#include "side_panel.h"

#include <algorithm>

namespace zarvane {

PanelPlacement PlacePanel(int columns, int rows, int windowsWidth, int windowsHeight) {
    PanelPlacement place;
    if (columns < windowsWidth || rows < windowsHeight) return place;
    const int columnGap = windowsWidth > 0 ? 1 : 0;
    const int rowGap = windowsHeight > 0 ? 1 : 0;
    // On 80 x 24 with windows of 60 x 20, 80 - 60 - 1 = 19 columns suffice, so the panel starts at
    // column 61. With 70 columns only 9 remain, and below the windows 24 - 20 - 1 = 3 rows are too
    // few: nowhere.
    if (columns - windowsWidth - columnGap >= kPanelMinColumns && rows >= kPanelMinRows) {
        place.where = PanelPlacement::Where::Beside;
        place.x = windowsWidth + columnGap;
        place.windowsColumns = place.x;
        place.windowsRows = rows;
        place.columns = columns - place.x;
        place.rows = rows;
    } else if (rows - windowsHeight - rowGap >= kPanelMinRows && columns >= kPanelMinColumns) {
        place.where = PanelPlacement::Where::Below;
        place.y = windowsHeight + rowGap;
        place.windowsColumns = columns;
        place.windowsRows = place.y;
        place.columns = columns;
        place.rows = rows - place.y;
    }
    return place;
}

TerminalFrame ComposeWithPanel(WindowCompositor& compositor, SidePanel& panel, int columns, int rows, int colours,
                               plat::SIZE& windowsPart) {
    // The full form where it leaves the panel room, else the compact one:
    // the windows' part is then too small for the full form, so the
    // compositor takes the compact one. Its size is learnt only then.
    const plat::SIZE full = compositor.Needs(false);
    PanelPlacement place = PlacePanel(columns, rows, full.cx, full.cy);
    if (place.where == PanelPlacement::Where::Nowhere) {
        const plat::SIZE compact = compositor.Needs(true);
        place = PlacePanel(columns, rows, compact.cx, compact.cy);
    }
    if (place.where == PanelPlacement::Where::Nowhere) {
        panel.NoRoom();
        windowsPart = {columns, rows};
        return compositor.Compose(columns, rows);
    }
    windowsPart = {place.windowsColumns, place.windowsRows};
    // The windows' part shares the terminal's top-left corner, so cells and cursor need no offset;
    // only the row lengths differ, hence the copy row by row.
    const TerminalFrame windows = compositor.Compose(place.windowsColumns, place.windowsRows);
    TerminalFrame frame(columns, rows);
    for (int y = 0; y < windows.height; ++y) {
        std::copy_n(windows.cells.begin() + y * windows.width, windows.width, frame.cells.begin() + y * columns);
    }
    frame.cursorShown = windows.cursorShown;
    frame.cursorX = windows.cursorX;
    frame.cursorY = windows.cursorY;
    panel.Draw(frame, place.x, place.y, place.columns, place.rows, colours);
    return frame;
}

}  // namespace zarvane
