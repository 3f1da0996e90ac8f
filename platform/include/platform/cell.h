// One character cell of a rendered screen.
#pragma once

#include "platform/paint.h"

namespace plat {

struct Cell {
    char32_t ch = U' ';     // the code point shown
    COLORREF fg = 0;        // text colour
    COLORREF bg = 0;        // background colour
    bool underline = false; // shown underlined: a control's mnemonic letter
    friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace plat
