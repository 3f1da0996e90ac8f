/*
 * Keeps a single caret shared by all windows: creating one replaces the last, and only its owner
 * can move or destroy it.
 */
#include "platform/caret.h"

namespace plat {

namespace {

CaretPosition caret;

}  // namespace

bool CreateCaret(HWND window) {
    if (!IsWindow(window)) return false;
    caret = {window, 0, 0};
    return true;
}

void DestroyCaret(HWND window) {
    if (caret.window == window) caret = {};
}

void SetCaretPos(HWND window, int x, int y) {
    if (caret.window == window && window) caret = {window, x, y};
}

CaretPosition GetCaretPosition() {
    // Forgets a caret whose window has been destroyed.
    if (!IsWindow(caret.window)) caret = {};
    return caret;
}

}  // namespace plat
