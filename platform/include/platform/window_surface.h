// One top-level window's own cells, for a renderer that composes several
// windows on one display (the terminal).
//
// The surface attaches itself to the window, so from then on every drawing
// context of that window tree draws into it, as with a headless screen, but
// the cells cover exactly the window's rectangle: cell 0,0 is the window's
// top-left corner, frame included. Because each window keeps its own
// cells, windows may overlap and close over one another without asking the
// ones below to draw again.
#pragma once

#include "platform/cell.h"
#include "platform/window.h"

namespace plat {

struct CellGrid;

class WindowSurface {
public:
    // `window` must be a live top-level window; the surface starts blank.
    explicit WindowSurface(HWND window);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    // Draws what is invalid (everything on the first call).
    void Paint();
    // Blanks the cells and draws everything.
    void PaintAll();
    // Still the drawing target of a live window. False once the window is
    // destroyed or another screen took it over.
    bool Attached() const;

    HWND Window() const { return window_; }
    int Width() const;
    int Height() const;
    // Relative to the window's top-left corner; out of range: a blank cell.
    Cell At(int x, int y) const;

private:
    HWND window_;
    CellGrid* grid_;
    bool painted_ = false;  // PaintAll has run once
};

}  // namespace plat
