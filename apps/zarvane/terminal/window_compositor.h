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
    // size. A terminal smaller than the largest window gets a one-line
    // "Terminal too small: need WxH" instead.
    TerminalFrame Compose(int columns, int rows);
    // The next Compose draws every window again from scratch.
    void RepaintAll();

private:
    plat::WindowSurface& SurfaceOf(plat::HWND window);
    std::map<plat::HWND, std::unique_ptr<plat::WindowSurface>> surfaces_;
};

}  // namespace zarvane
