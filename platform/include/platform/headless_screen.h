// A renderer without a terminal: draws a top-level window and its children
// into an in-memory grid of cells, so tests compare screens as text.
//
// The screen attaches itself to the window; from then on every drawing
// context of that window tree draws into its grid (UpdateWindow included).
// The grid covers the screen from its top-left corner, so the window
// appears at its own position. The frame of a framed top-level window is
// drawn with '+', '-' and '|', its caption on the top border after "+-".
// Outside the window, cells are blank in COLOR_WINDOWTEXT on COLOR_WINDOW.
#pragma once

#include <string>
#include <vector>

#include "platform/cell.h"
#include "platform/paint.h"

namespace plat {

struct CellGrid;

class HeadlessScreen {
public:
    // A grid as large as the window's rectangle reaches.
    explicit HeadlessScreen(HWND window);
    HeadlessScreen(HWND window, int width, int height);
    ~HeadlessScreen();
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;

    // Draws only the invalid windows that are drawing (redraw flag on), and
    // the children of every window drawn (its erasing covered them).
    void Render();
    // Clears the grid and draws everything.
    void RenderAll();

    // Every row, right-trimmed, each ended by '\n'.
    std::string ScreenText() const;
    // Every row at full width.
    std::vector<std::string> Lines() const;
    // Out of range: a blank cell.
    Cell At(int x, int y) const;
    int Width() const;
    int Height() const;

private:
    HWND window_;
    CellGrid* grid_;
};

}  // namespace plat
