/*
 * Splits the terminal between the windows and a panel, trying the right side first, then below; if
 * neither leaves the panel its minimum size, the placement returns as constructed.
 */
#include "side_panel.h"

namespace zarvane {

PanelPlacement PlacePanel(int columns, int rows, int windowsWidth, int windowsHeight) {
    PanelPlacement place;
    if (columns < windowsWidth || rows < windowsHeight) return place;
    // With no windows there is nothing to separate, so the panel starts at column 0.
    const int columnGap = windowsWidth > 0 ? 1 : 0;
    const int rowGap = windowsHeight > 0 ? 1 : 0;
    if (columns - windowsWidth - columnGap >= kPanelMinColumns && rows >= kPanelMinRows) {
        place.where = PanelPlacement::Where::Beside;
        place.x = windowsWidth + columnGap;
        // The gap counts as the windows' share: 120 columns and windows 80 wide give 81 here, 39
        // to the panel.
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

}  // namespace zarvane
