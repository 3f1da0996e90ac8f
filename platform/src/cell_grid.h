// The cells drawing contexts write into: a headless screen's, or one
// top-level window's own surface.
#pragma once

#include <vector>

#include "platform/cell.h"

namespace plat {

struct CellGrid {
    int width = 0;            // columns
    int height = 0;           // rows
    int left = 0;             // the screen column of the first cell
    int top = 0;              // the screen row of the first cell
    std::vector<Cell> cells;  // row by row

    CellGrid(int columns, int rows, int firstColumn = 0, int firstRow = 0);
    // Coordinates are screen cells.
    bool Contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    Cell& At(int x, int y) { return cells[Index(x, y)]; }
    const Cell& At(int x, int y) const { return cells[Index(x, y)]; }
    void Clear(COLORREF fg, COLORREF bg);

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x - left);
    }
};

}  // namespace plat
