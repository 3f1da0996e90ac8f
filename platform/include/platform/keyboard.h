// Keyboard input: key codes, key strokes, and the way a stroke reaches the
// windows.
//
// A stroke goes to the active window: the topmost top-level window that is
// visible, enabled and has a size. If the focus is not inside it, the focus
// first moves in - back to the control that last had it there, else to the
// first tab stop, else to the window itself. In a dialog, the dialog's
// keyboard interface (dialog_keys.h) looks at the stroke first; what it
// leaves goes to the focus window as WM_KEYDOWN (for a stroke with a key
// code) followed by WM_CHAR (for a stroke that types a character), as a
// key of a real keyboard would.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace plat {

inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_DELETE = 0x2E;

struct KeyStroke {
    unsigned key = 0;     // VK_* of the key; 0 for a plain character
    char32_t ch = 0;      // the character the stroke types; 0 for none
    bool shift = false;   // Shift held (Shift-Tab goes backwards)
    bool alt = false;     // Alt held: `ch` names a control by its mnemonic

    // A key; Backspace, Tab, Return, Escape and Space also type their
    // character (8, 9, 13, 27, 32).
    static KeyStroke Key(unsigned virtualKey, bool shift = false);
    // A typed character; those five characters come as their keys.
    static KeyStroke Char(char32_t ch);
    // Alt with a character: the "&C" of a label.
    static KeyStroke Alt(char32_t ch);
};

// What a click of the mouse on the control does: a button (not a group
// box) takes the focus and is clicked, an edit or other control that
// takes keys takes the focus. False for a disabled control, a label or a
// group box, or one outside the active window.
bool PressWithMouse(HWND control);
// Null when no window can take keys.
HWND GetActiveWindow();
// Delivers the stroke as described above; false when there is no active
// window.
bool DeliverKeyStroke(const KeyStroke& stroke);

}  // namespace plat
