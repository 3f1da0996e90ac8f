// The record behind a window handle, shared by the files of the window
// system (windows, messages, painting, controls, dialogs, the renderer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paint.h"

namespace plat {

struct CellGrid;

// State a built-in class keeps per window (a button's check, an edit's
// selection, a dialog's procedure).
struct WindowData {
    virtual ~WindowData() = default;
};

struct WindowRecord {
    std::string className;              // as registered
    WNDPROC proc = nullptr;             // the current (possibly subclassing) procedure
    std::string text;                   // the window text, UTF-8
    uint32_t style = 0;                 // WS_* and class style bits
    int id = 0;                         // the control id
    HWND parent = nullptr;              // the parent of a child window
    HWND owner = nullptr;               // the owner of a top-level window
    HINSTANCE instance = nullptr;       // the creating module
    std::vector<HWND> children;         // in drawing order: creation order unless brought to top
    RECT rect;                          // cells, relative to the parent's client origin (screen if top-level)
    RECT units;                         // the same in dialog units, as created
    bool compact = false;               // a dialog laid out in its compact form
    char32_t mnemonic = 0;              // a control: the letter its dialog gave it, when its text marks none
    int textColumns = -1;               // a control: columns its text needed when its dialog was built
    std::vector<uint8_t> extra;         // the window words
    bool hasBackground = true;          // BeginPaint erases the client area
    COLORREF background = 0;            // the colour it erases with
    bool redraw = true;                 // WM_SETREDRAW's flag
    bool invalid = true;                // needs drawing
    bool destroying = false;            // WM_DESTROY has been sent
    HFONT font = nullptr;               // WM_SETFONT's font
    CellGrid* surface = nullptr;        // top-level only: the cells of the screen or surface attached
    HWND lastFocus = nullptr;           // top-level only: the window inside it that last had the focus (may be dead)
    std::unique_ptr<WindowData> data;   // the built-in class's state
    void* userData = nullptr;           // the creating module's own pointer
};

// The class's built-in state, or null when the window has none of that type.
template <typename T>
T* DataOf(HWND window) {
    return IsWindow(window) ? dynamic_cast<T*>(window->data.get()) : nullptr;
}

// Dialog units to cells, rounding towards minus infinity: 4 units across
// and 8 down make a cell.
int CellsAcross(int dialogUnits);
int CellsDown(int dialogUnits);

// True for a top-level window whose frame takes its outermost cells.
bool HasFrame(HWND window);
// The screen position, in cells, of the window's client origin.
void ClientOrigin(HWND window, int& x, int& y);
// The top-level ancestor (the window itself when it has no parent).
HWND TopLevelOf(HWND window);
// Drops queued messages addressed to the window.
void PurgeMessages(HWND window);

}  // namespace plat
