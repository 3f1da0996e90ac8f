// The caret: the one place where typed text goes, shown by a renderer as
// the terminal's cursor. A control takes it when it gains the focus and
// gives it up when it loses it; there is at most one in the process.
#pragma once

#include "platform/window.h"

namespace plat {

struct CaretPosition {
    HWND window = nullptr;  // the window holding the caret; null for none
    int x = 0;              // column in the window's client area
    int y = 0;              // row in the window's client area
};

// Gives the caret to `window`, at 0,0; false for a dead window.
bool CreateCaret(HWND window);
// Removes the caret if `window` holds it.
void DestroyCaret(HWND window);
// Moves the caret if `window` holds it.
void SetCaretPos(HWND window, int x, int y);
// Where the caret is; a window destroyed meanwhile holds none.
CaretPosition GetCaretPosition();

}  // namespace plat
