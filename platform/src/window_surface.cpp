/*
 * Gives a window tree its own cell grid to draw into and read back. The window's surface pointer
 * doubles as the mark of attachment: painting needs it to still point at this grid. The
 * WindowSurface owns the grid, so its cells stay readable after the window dies.
 */
#include "platform/window_surface.h"

#include "cell_grid.h"
#include "window_painter.h"
#include "window_record.h"

namespace plat {

namespace {

CellGrid* GridFor(HWND window) {
    const RECT r = GetWindowRect(window);
    auto* grid = new CellGrid(r.right - r.left, r.bottom - r.top, r.left, r.top);
    grid->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    return grid;
}

}  // namespace

WindowSurface::WindowSurface(HWND window) : window_(window), grid_(GridFor(window)) { window_->surface = grid_; }

WindowSurface::~WindowSurface() {
    // The handle may be dead, or reused by a window this surface never saw.
    if (Attached()) window_->surface = nullptr;
    delete grid_;
}

// IsWindow goes first, since a dead handle must not be dereferenced.
bool WindowSurface::Attached() const { return IsWindow(window_) && window_->surface == grid_; }

void WindowSurface::Paint() {
    if (!Attached()) return;
    if (!painted_) {
        PaintAll();
        return;
    }
    PaintWindowTree(*grid_, window_, false);
}

void WindowSurface::PaintAll() {
    if (!Attached()) return;
    // Set before drawing, so a Paint call from a handler takes the invalid-only path instead of
    // starting over.
    painted_ = true;
    grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    PaintWindowTree(*grid_, window_, true);
}

int WindowSurface::Width() const { return grid_->width; }
int WindowSurface::Height() const { return grid_->height; }

Cell WindowSurface::At(int x, int y) const {
    // Cells are stored by screen position: with left at 10, x = 2 reads column 12.
    const int sx = grid_->left + x;
    const int sy = grid_->top + y;
    if (!grid_->Contains(sx, sy)) return Cell{U' ', GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
    return grid_->At(sx, sy);
}

}  // namespace plat
