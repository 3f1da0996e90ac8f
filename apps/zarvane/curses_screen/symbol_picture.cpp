#include "symbol_picture.h"

#include <chafa.h>

#include "colour_palette.h"
#include "window_compositor.h"

namespace zarvane {

namespace {

// Terminal cells are about twice as tall as they are wide.
constexpr float kCellShape = 0.5f;

ChafaCanvasMode ModeFor(int colours) {
    if (colours >= 16) return CHAFA_CANVAS_MODE_INDEXED_16;
    if (colours >= 8) return CHAFA_CANVAS_MODE_INDEXED_8;
    return CHAFA_CANVAS_MODE_FGBG;
}

// A palette number of the canvas as the cell colour the display maps back
// to that very number; anything else (transparent, the terminal's own
// colours) as the terminal's colour.
plat::COLORREF CellColour(int index, int colours) {
    if (index < 0 || index >= colours) return kTerminalDefaultColour;
    return StandardColour(index);
}

}  // namespace

SymbolPicture DrawSymbols(const uint8_t* rgba, unsigned width, unsigned height, int columns, int rows,
                          int colours) {
    SymbolPicture picture;
    if (width == 0 || height == 0 || columns <= 0 || rows <= 0) return picture;
    gint fitColumns = columns;
    gint fitRows = rows;
    chafa_calc_canvas_geometry(static_cast<gint>(width), static_cast<gint>(height), &fitColumns, &fitRows,
                               kCellShape, TRUE, FALSE);
    if (fitColumns <= 0 || fitRows <= 0) return picture;

    // Shapes every terminal font has in one column: spaces and the block
    // elements (halves, quarters, eighths).
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, fitColumns, fitRows);
    chafa_canvas_config_set_canvas_mode(config, ModeFor(colours));
    chafa_canvas_config_set_symbol_map(config, symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba, static_cast<gint>(width),
                                 static_cast<gint>(height), static_cast<gint>(width * 4));

    picture.columns = fitColumns;
    picture.rows = fitRows;
    picture.cells.reserve(static_cast<size_t>(fitColumns) * static_cast<size_t>(fitRows));
    const bool coloured = ModeFor(colours) != CHAFA_CANVAS_MODE_FGBG;
    for (gint y = 0; y < fitRows; ++y) {
        for (gint x = 0; x < fitColumns; ++x) {
            gint fg = -1;
            gint bg = -1;
            if (coloured) chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            const auto ch = static_cast<char32_t>(chafa_canvas_get_char_at(canvas, x, y));
            picture.cells.push_back(plat::Cell{ch, CellColour(fg, colours), CellColour(bg, colours)});
        }
    }
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return picture;
}

}  // namespace zarvane
