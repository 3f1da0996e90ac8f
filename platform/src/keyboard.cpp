/*
 * Turns key strokes and mouse presses into messages for the window that should get them. The
 * active window is worked out anew for each stroke or press, and for a stroke the focus is brought
 * inside it. A dialog is offered the stroke first; otherwise the focused window gets the key and
 * then its character.
 */
#include "platform/keyboard.h"

#include "platform/controls.h"
#include "platform/dialog_keys.h"
#include "window_class.h"
#include "window_record.h"

namespace plat {

namespace {

// These key codes equal their ASCII control characters, so one table serves both directions:
// VK_RETURN and '\r' are both 13.
char32_t CharOfKey(unsigned key) {
    switch (key) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE: return key;
        default: return 0;
    }
}

bool HasSize(HWND window) {
    const RECT r = GetWindowRect(window);
    return r.right > r.left && r.bottom > r.top;
}

bool Usable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// Keys typed into a window go where its focus was when it was last active.
void FocusInto(HWND active) {
    HWND focus = GetFocus();
    if (IsWindow(focus) && TopLevelOf(focus) == active) return;
    // A remembered control that was since destroyed, hidden or disabled is passed over for the
    // first tab stop, and without one the window itself takes the focus.
    HWND last = active->lastFocus;
    if (IsWindow(last) && TopLevelOf(last) == active && Usable(last)) {
        SetFocus(last);
    } else if (HWND first = GetNextDlgTabItem(active, nullptr, false)) {
        SetFocus(first);
    } else {
        SetFocus(active);
    }
}

}  // namespace

KeyStroke KeyStroke::Key(unsigned virtualKey, bool shift) { return {virtualKey, CharOfKey(virtualKey), shift, false}; }

// Char('a') has key 0 and so sends WM_CHAR alone, while Char('\r') carries VK_RETURN too.
KeyStroke KeyStroke::Char(char32_t ch) {
    const unsigned key = ch < 0x80 ? CharOfKey(static_cast<unsigned>(ch)) : 0;
    return {key, ch, false, false};
}

KeyStroke KeyStroke::Alt(char32_t ch) { return {0, ch, false, true}; }

HWND GetActiveWindow() {
    const std::vector<HWND> order = GetTopLevelWindows();
    // The search runs from the back of the list, so the last window that is visible, enabled and
    // not of zero size wins.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (Usable(*it) && HasSize(*it)) return *it;
    }
    return nullptr;
}

bool PressWithMouse(HWND control) {
    if (!IsWindow(control) || !control->parent || TopLevelOf(control) != GetActiveWindow() || !Usable(control)) {
        return false;
    }
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) return false;
    SetFocus(control);
    // The focus has been moved already, so the click is handled with the button focused.
    if (control->className == "Button") ClickButton(control);
    return true;
}

bool DeliverKeyStroke(const KeyStroke& stroke) {
    HWND active = GetActiveWindow();
    if (!active) return false;
    FocusInto(active);
    if (active->className == kDialogClassName && HandleDialogKey(active, stroke)) return true;
    // A mnemonic nothing answered types nothing.
    if (stroke.alt) return true;
    // The focus is read again, since FocusInto or the dialog may have moved it.
    HWND target = IsWindow(GetFocus()) ? GetFocus() : active;
    if (stroke.key) SendMessage(target, WM_KEYDOWN, stroke.key, 0);
    // The key may have closed the window it went to.
    if (stroke.ch && IsWindow(target)) SendMessage(target, WM_CHAR, stroke.ch, 0);
    return true;
}

}  // namespace plat
