/*
 * Shows a window tree on an in-memory grid of character cells, with no display needed.
 * Construction hooks the grid onto the top-level window as its surface, and painting then writes
 * into it. The readers paint nothing themselves, so they return whatever was drawn last.
 */
#include "platform/headless_screen.h"

#include "cell_grid.h"
#include "cell_text.h"
#include "window_painter.h"
#include "window_record.h"

namespace plat {

// The size comes from the right and bottom edges, not the width: a window from column 5 to 25 gets
// 25 columns.
HeadlessScreen::HeadlessScreen(HWND window)
    : HeadlessScreen(window, GetWindowRect(window).right, GetWindowRect(window).bottom) {}

// A child handle is swapped for its top-level window. A dead handle leaves window_ null and the
// grid blank.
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
    // A hidden window is blanked once; with the flag cleared, later calls leave the grid alone
    // until something invalidates the window again.
    if (!(window_->style & WS_VISIBLE) && window_->invalid) {
        grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
        window_->invalid = false;
        return;
    }
    PaintWindowTree(*grid_, window_, false);
}

// The grid is wiped before the window is checked, so a dead window gives a blank screen here,
// while Render keeps the last picture.
void HeadlessScreen::RenderAll() {
    grid_->Clear(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
    if (IsWindow(window_)) PaintWindowTree(*grid_, window_, true);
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
        // For a row of spaces the search gives npos, which wraps to 0 and erases the whole line.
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
