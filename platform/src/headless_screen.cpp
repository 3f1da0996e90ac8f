#include "platform/headless_screen.h"

#include <algorithm>

#include "cell_grid.h"
#include "cell_text.h"
#include "window_record.h"

namespace plat {

CellGrid::CellGrid(int columns, int rows)
    : width(std::max(0, columns)), height(std::max(0, rows)),
      cells(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void CellGrid::Clear(COLORREF fg, COLORREF bg) { std::ranges::fill(cells, Cell{U' ', fg, bg}); }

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
    const std::u32string title = U" " + DecodeUtf8(window->text) + U" ";
    for (size_t i = 0; i < title.size(); ++i) {
        const int x = r.left + 2 + static_cast<int>(i);
        if (x < r.right - 1) Put(grid, x, r.top, title[i]);
    }
}

void PaintTree(CellGrid& grid, HWND window, bool force) {
    if (!(window->style & WS_VISIBLE) || !window->redraw) return;
    const bool paint = force || window->invalid;
    if (paint) {
        if (HasFrame(window)) DrawFrame(grid, window);
        SendMessage(window, WM_PAINT, 0, 0);
        if (!IsWindow(window)) return;
    }
    // A handler may create or destroy windows; walk a copy.
    for (HWND child : std::vector<HWND>(window->children)) {
        if (IsWindow(child)) PaintTree(grid, child, paint);
    }
}

}  // namespace

HeadlessScreen::HeadlessScreen(HWND window)
    : HeadlessScreen(window, GetWindowRect(window).right, GetWindowRect(window).bottom) {}

HeadlessScreen::HeadlessScreen(HWND window, int width, int height)
    : window_(IsWindow(window) ? TopLevelOf(window) : nullptr), grid_(new CellGrid(width, height)) {
    grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    if (window_) window_->surface = grid_;
}

HeadlessScreen::~HeadlessScreen() {
    // The handle may be dead, or reused by a window this screen never saw.
    if (IsWindow(window_) && window_->surface == grid_) window_->surface = nullptr;
    delete grid_;
}

void HeadlessScreen::Render() {
    if (!IsWindow(window_)) return;
    if (!(window_->style & WS_VISIBLE) && window_->invalid) {
        grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
        window_->invalid = false;
        return;
    }
    PaintTree(*grid_, window_, false);
}

void HeadlessScreen::RenderAll() {
    grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    if (IsWindow(window_)) PaintTree(*grid_, window_, true);
}

std::vector<std::string> HeadlessScreen::Lines() const {
    std::vector<std::string> lines;
    for (int y = 0; y < grid_->height; ++y) {
        std::u32string row;
        for (int x = 0; x < grid_->width; ++x) row += grid_->At(x, y).ch;
        lines.push_back(EncodeUtf8(row));
    }
    return lines;
}

std::string HeadlessScreen::ScreenText() const {
    std::string text;
    for (std::string line : Lines()) {
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

Cell HeadlessScreen::At(int x, int y) const {
    if (!grid_->Contains(x, y)) return Cell{U' ', GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
    return grid_->At(x, y);
}

int HeadlessScreen::Width() const { return grid_->width; }
int HeadlessScreen::Height() const { return grid_->height; }

}  // namespace plat
