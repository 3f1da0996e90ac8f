/*
 * Implements push buttons, check boxes, radio buttons and group boxes behind one window procedure,
 * with the style's type bits choosing the behaviour. ButtonProc sends clicks and the space
 * character to Click, which updates the check state and then notifies the parent, and sends
 * WM_PAINT to PaintButton. The check state hangs on the window record as ButtonData; changing it
 * only invalidates the window, so the new mark appears at the next paint.
 */
#include <algorithm>

#include "builtin_classes.h"
#include "cell_text.h"
#include "control_paint.h"
#include "platform/controls.h"
#include "platform/dialog_keys.h"
#include "window_record.h"

namespace plat {

namespace {

struct ButtonData : WindowData {
    unsigned check = BST_UNCHECKED;  // BST_* of a check box or radio button
};

// The state is created on first use, so a button nobody has checked yet reads as BST_UNCHECKED.
ButtonData& StateOf(HWND window) {
    if (!DataOf<ButtonData>(window)) window->data = std::make_unique<ButtonData>();
    return *DataOf<ButtonData>(window);
}

uint32_t TypeOf(HWND window) { return window->style & BS_TYPEMASK; }

void SetCheck(HWND window, unsigned check) {
    ButtonData& state = StateOf(window);
    // Setting the same state again causes no redraw.
    if (state.check == check) return;
    state.check = check;
    InvalidateRect(window, true);
}

// The siblings from the nearest WS_GROUP control at or before `window` up
// to the next WS_GROUP control.
std::vector<HWND> GroupOf(HWND window) {
    if (!window->parent) return {window};
    const auto& siblings = window->parent->children;
    auto self = std::ranges::find(siblings, window);
    // For siblings A (WS_GROUP), B, C (WS_GROUP), the group of B is {A, B}. Without a WS_GROUP
    // control before it, the group starts at the parent's first child.
    auto first = self;
    while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
    // Starts after the window, so its own WS_GROUP flag does not end the group at once.
    auto last = self + 1;
    while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
    return {first, last};
}

void Click(HWND window) {
    if (!IsWindowEnabled(window)) return;
    switch (TypeOf(window)) {
        case BS_GROUPBOX: return;
        case BS_AUTOCHECKBOX: SetCheck(window, StateOf(window).check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
        // Cycles through the three states: 0, 1, 2, then 0 again.
        case BS_AUTO3STATE: SetCheck(window, (StateOf(window).check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
            // Only automatic radio buttons of the same class are cleared; other controls in the
            // group keep their state.
            for (HWND sibling : GroupOf(window)) {
                if (sibling != window && sibling->className == window->className && TypeOf(sibling) == BS_AUTORADIOBUTTON) {
                    SetCheck(sibling, BST_UNCHECKED);
                }
            }
            SetCheck(window, BST_CHECKED);
            break;
        // The other types keep their check state; their parent is notified below and may change it
        // with BM_SETCHECK.
        default: break;
    }
    if (window->parent) {
        // Sent last, so a parent asking for BM_GETCHECK while handling it sees the new state.
        // Nothing in this function touches the window afterwards.
        SendMessage(window->parent, WM_COMMAND, MakeCommandWParam(window->id, BN_CLICKED),
                    reinterpret_cast<intptr_t>(window));
    }
}

// The index of the label's code point `index` once `before` cells precede
// the label; -1 stays -1.
int Past(int before, int index) { return index < 0 ? -1 : before + index; }

// `underlined`: the caption's mnemonic letter, -1 for none.
void DrawBox(HDC dc, const RECT& r, const std::string& caption, int underlined) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Below two columns, width - 2 would be negative and turn into a huge string length.
    if (width < 2 || height < 1) return;
    const std::string horizontal = "+" + std::string(static_cast<size_t>(width - 2), '-') + "+";
    TextOut(dc, r.left, r.top, horizontal);
    // A caption longer than the border ends in "…" before the corner, and
    // loses its letter with its end.
    const std::string shown = ShortenEnd(caption, CaptionColumns(width));
    if (shown.size() < caption.size() && underlined >= CaptionColumns(width) - 1) underlined = -1;
    if (!shown.empty()) ExtTextOutUnderlined(dc, r.left + 2, r.top, 0, nullptr, " " + shown + " ", Past(1, underlined));
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        TextOut(dc, r.left, y, "|");
        TextOut(dc, r.right - 1, y, "|");
    }
    // A box one row high has its top border only.
    if (height > 1) TextOut(dc, r.left, r.bottom - 1, horizontal);
}

// The focused button shows in the selection's colours: all of a push
// button, the label of a check box or radio button.
void Highlight(HDC dc) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, OPAQUE);
}

void DrawMarkAndLabel(HDC dc, const RECT& client, int row, const std::string& mark, const std::string& label,
                      int underlined, bool focused) {
    // The mark is drawn before the highlight colours are set, so they reach the label alone. A
    // mark of "[x] " takes four cells, which puts the label at column 4.
    ExtTextOut(dc, 0, row, ETO_CLIPPED, &client, mark);
    if (focused) Highlight(dc);
    ExtTextOutUnderlined(dc, GetTextExtent(dc, mark).cx, row, ETO_CLIPPED, &client, label, underlined);
}

void PaintButton(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, paint);
    const uint32_t type = TypeOf(window);
    PrepareControl(window, dc, CTLCOLOR_BTN, type == BS_GROUPBOX);
    const RECT client = GetClientRect(window);
    const std::string label = StripMnemonic(window->text);
    const int mnemonic = GetMnemonicIndex(window);
    const unsigned check = StateOf(window).check;
    // The middle row, or the upper of the two middle ones: height 3 gives row 1, height 2 gives
    // row 0.
    const int middle = std::max(0, (client.bottom - 1) / 2);
    const bool focused = GetFocus() == window;
    switch (type) {
        case BS_GROUPBOX:
            DrawBox(dc, client, label, mnemonic);
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            const char* mark = check == BST_CHECKED ? "[x] " : check == BST_INDETERMINATE ? "[?] " : "[ ] ";
            DrawMarkAndLabel(dc, client, middle, mark, label, mnemonic, focused);
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            DrawMarkAndLabel(dc, client, middle, check == BST_CHECKED ? "(\u2022) " : "( ) ", label, mnemonic, focused);
            break;
        default:
            if (focused) Highlight(dc);
            SetTextAlign(dc, TA_CENTER | TA_TOP);
            // The leading "[ " shifts the mnemonic by two cells, so letter 0 of the label is
            // underlined at index 2.
            ExtTextOutUnderlined(dc, client.right / 2, middle, ETO_CLIPPED, &client, "[ " + label + " ]", Past(2, mnemonic));
            break;
    }
    EndPaint(window, paint);
}

// A group box answers as static text, not as a button; check boxes fall to the default and report
// plain DLGC_BUTTON.
intptr_t DialogCode(HWND window) {
    switch (TypeOf(window)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
    }
}

}  // namespace

intptr_t ButtonProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case BM_GETCHECK: return StateOf(window).check;
        case BM_SETCHECK: SetCheck(window, static_cast<unsigned>(wParam)); return 0;
        case BM_CLICK: Click(window); return 0;
        case WM_CHAR:
            if (wParam == ' ') Click(window);
            // Other characters are swallowed here and do not reach DefWindowProc.
            return 0;
        case WM_GETDLGCODE: return DialogCode(window);
        case WM_SETFOCUS:
        // The highlight depends on the focus, so gaining or losing it needs a redraw.
        case WM_KILLFOCUS: InvalidateRect(window, true); return 0;
        case WM_PAINT: PaintButton(window); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// Goes through SendMessage, so a procedure installed by subclassing sees the click too.
void ClickButton(HWND button) { SendMessage(button, BM_CLICK, 0, 0); }

}  // namespace plat
