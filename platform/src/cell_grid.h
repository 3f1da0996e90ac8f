// The cells a headless screen owns and drawing contexts write into.
#pragma once

#include <vector>

#include "platform/headless_screen.h"

namespace plat {

struct CellGrid {
    int width = 0;            // columns
    int height = 0;           // rows
    std::vector<Cell> cells;  // row by row

    CellGrid(int columns, int rows);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Cell& At(int x, int y) { return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    const Cell& At(int x, int y) const {
        return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    void Clear(COLORREF fg, COLORREF bg);
};

}  // namespace plat
