#include "window_painter.h"

#include <vector>

#include "cell_grid.h"
#include "cell_text.h"
#include "window_record.h"

namespace plat {

namespace {

void Put(CellGrid& grid, int x, int y, char32_t ch) {
    if (grid.Contains(x, y)) grid.At(x, y) = Cell{ch, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOW)};
}

// The frame is outside every client area, so no drawing context reaches it.
void DrawFrame(CellGrid& grid, HWND window) {
    const RECT r = GetWindowRect(window);
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    for (int x = r.left; x < r.right; ++x) {
        const bool corner = x == r.left || x == r.right - 1;
        Put(grid, x, r.top, corner ? U'+' : U'-');
        Put(grid, x, r.bottom - 1, corner ? U'+' : U'-');
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        Put(grid, r.left, y, U'|');
        Put(grid, r.right - 1, y, U'|');
    }
    if ((window->style & WS_CAPTION) != WS_CAPTION || window->text.empty()) return;
    // A title longer than the border ends in "…" before the corner.
    const std::u32string title =
        U" " + DecodeUtf8(ShortenEnd(window->text, CaptionColumns(r.right - r.left))) + U" ";
    if (title.size() <= 2) return;
    for (size_t i = 0; i < title.size(); ++i) Put(grid, r.left + 2 + static_cast<int>(i), r.top, title[i]);
}

}  // namespace

void PaintWindowTree(CellGrid& grid, HWND window, bool force) {
    if (!(window->style & WS_VISIBLE) || !window->redraw) return;
    const bool paint = force || window->invalid;
    if (paint) {
        if (HasFrame(window)) DrawFrame(grid, window);
        SendMessage(window, WM_PAINT, 0, 0);
        if (!IsWindow(window)) return;
    }
    // A handler may create or destroy windows; walk a copy.
    for (HWND child : std::vector<HWND>(window->children)) {
        if (IsWindow(child)) PaintWindowTree(grid, child, paint);
    }
}

}  // namespace plat
