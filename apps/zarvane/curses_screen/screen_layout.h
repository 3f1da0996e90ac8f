// Where each window goes on the terminal.
//
// The module places its windows for a desktop much larger than a terminal,
// so the terminal does not copy those positions. A window with no owner on
// the screen (the status window, a message box, the host's settings dialog)
// is centred. A window owned by one on the screen keeps its template
// position relative to its owner's client area, as owned dialogs always
// were placed: the chat window over the status window, the About box over
// the settings dialog. Nothing is placed off the terminal's edges while
// the terminal is large enough.
#pragma once

#include <vector>

#include "platform/window.h"

namespace zarvane {

struct PlacedWindow {
    plat::HWND window = nullptr;  // a visible top-level window
    int x = 0;                    // terminal column of its top-left corner
    int y = 0;                    // terminal row of its top-left corner
    int width = 0;                // cells, frame included
    int height = 0;               // cells, frame included
};

struct ScreenLayout {
    std::vector<PlacedWindow> windows;  // bottom to top
    int neededWidth = 0;                // the widest window
    int neededHeight = 0;               // the tallest window
    bool Fits(int columns, int rows) const { return columns >= neededWidth && rows >= neededHeight; }
};

// The visible top-level windows that have a size, placed on a terminal of
// `columns` x `rows` cells.
ScreenLayout LayOutWindows(int columns, int rows);

}  // namespace zarvane
