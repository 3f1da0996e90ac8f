// Composes the windows into one frame of terminal cells: each top-level
// window draws into its own surface, and the frame stacks the surfaces
// where the layout puts them, bottom to top. No terminal is involved, so
// tests read frames as text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cell.h"
#include "platform/paint.h"
#include "platform/window_surface.h"

namespace zarvane {

// The colour of cells outside every window: the terminal's own.
inline constexpr plat::COLORREF kTerminalDefaultColour = 0xFF000000;

struct TerminalFrame {
    int width = 0;                 // columns
    int height = 0;                // rows
    std::vector<plat::Cell> cells; // row by row
    bool cursorShown = false;      // the focus has a caret on the screen
    int cursorX = 0;               // its column
    int cursorY = 0;               // its row

    TerminalFrame() = default;
    TerminalFrame(int columns, int rows);
    // Out of range: a blank cell in the terminal's colours.
    plat::Cell At(int x, int y) const;
    // The row's characters, right-trimmed.
    std::string RowText(int y) const;
};

class WindowCompositor {
public:
    // Draws what the windows invalidated and composes a frame of the given
    // size. A dialog larger than the terminal takes its compact form while
    // that fits (and its full form again once the terminal has room); a
    // terminal smaller than the largest window even so gets a one-line
    // "Terminal too small: need WxH" instead.
    TerminalFrame Compose(int columns, int rows);
    // The cells the visible windows need: the largest of them in its full
    // form or, with `compact`, in its compact one (learning a dialog's
    // compact size lays it out in that form once).
    plat::SIZE Needs(bool compact);
    // The next Compose draws every window again from scratch.
    void RepaintAll();
    // A click at a cell of a terminal of that size: a button or box of the
    // active window there is pressed (and takes the focus), an edit takes
    // the focus. False when the click meets nothing it could press.
    bool Click(int columns, int rows, int x, int y);

private:
    plat::WindowSurface& SurfaceOf(plat::HWND window);
    void FitDialogs(int columns, int rows);
    std::map<plat::HWND, std::unique_ptr<plat::WindowSurface>> surfaces_;
    std::map<plat::HWND, plat::SIZE> fullSizes_;  // dialogs in compact form: their full size
    struct Forms {
        plat::SIZE full;
        plat::SIZE compact;
    };
    std::map<plat::HWND, Forms> compactSizes_;   // dialogs in full form: their compact size, for that full size
};

}  // namespace zarvane
