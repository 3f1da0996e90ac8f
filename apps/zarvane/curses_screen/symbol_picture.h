// A picture drawn with the terminal's own characters: block symbols in
// the terminal's standard colours, fitted into a region of cells, so it can
// sit among the windows like any other cells (libchafa picks each cell's
// symbol and colours).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cell.h"

namespace zarvane {

struct SymbolPicture {
    int columns = 0;                // at most the region's, keeping the picture's shape
    int rows = 0;
    std::vector<plat::Cell> cells;  // row by row; transparent parts in the terminal's colours
};

// Draws `width` x `height` RGBA pixels (4 bytes each, unassociated alpha,
// row by row) into at most `columns` x `rows` cells of a terminal with
// `colours` colours (16, 8, or 0 for shapes alone). Empty when there is
// nothing to draw or no room.
SymbolPicture DrawSymbols(const uint8_t* rgba, unsigned width, unsigned height, int columns, int rows,
                          int colours);

}  // namespace zarvane
