// Turns what a terminal sends into key strokes for the windows.
//
// Terminals have no Alt key of their own: Alt+C arrives as Escape followed
// at once by 'c'. The decoder therefore holds an Escape back until the
// next key shows what it was, or until no key is waiting (the reader has
// already waited the short escape delay by then): Escape alone.
#pragma once

#include <vector>

#include "platform/keyboard.h"

namespace zarvane {

struct TerminalKey {
    enum class Kind { Char, Up, Down, Left, Right, Home, End, Delete, BackTab, Backspace, Enter, Resize, Click, Unknown };
    Kind kind = Kind::Char;  // what the terminal reported
    char32_t ch = 0;         // Char: the character, control characters included
    int x = 0;               // Click: the column of the mouse's first button
    int y = 0;               // Click: its row
};

struct KeyAction {
    enum class Kind {
        Stroke,     // deliver `stroke` to the windows
        Interrupt,  // Ctrl-C
        Redraw,     // Ctrl-L: the screen may be garbled, draw it all again
        Resize,     // the terminal changed its size
        Click,      // the mouse's first button went down at x, y
    };
    Kind kind = Kind::Stroke;
    plat::KeyStroke stroke;  // Stroke only
    int x = 0;               // Click only: terminal column
    int y = 0;               // Click only: terminal row
};

class KeyDecoder {
public:
    // The actions this key completes, in order.
    std::vector<KeyAction> Feed(const TerminalKey& key);
    // No key is waiting: an Escape held back stands alone.
    std::vector<KeyAction> Flush();

private:
    bool escapePending_ = false;  // an Escape waits for the next key
};

}  // namespace zarvane
