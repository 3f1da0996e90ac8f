/*
 * Sizes a grid of cells and blanks it.
 */
#include "cell_grid.h"

#include <algorithm>

namespace plat {

// Width and height are declared before cells, so both are already clamped when its size is
// computed.
CellGrid::CellGrid(int columns, int rows, int firstColumn, int firstRow)
    : width(std::max(0, columns)), height(std::max(0, rows)), left(firstColumn), top(firstRow),
      cells(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void CellGrid::Clear(COLORREF fg, COLORREF bg) { std::ranges::fill(cells, Cell{U' ', fg, bg}); }

}  // namespace plat
