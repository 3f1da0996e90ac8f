// The window model: windows of a class, with a procedure, an id, a text, a
// parent and children. Renderers draw this model; tests read it.
//
// Handles stay valid until DestroyWindow; IsWindow tells a live handle from
// a destroyed one without touching freed memory.
//
// Units: CreateWindow takes dialog units (one is 1/4 of a character cell
// across and 1/8 down); everything else - window and client rectangles,
// drawing coordinates, text extents - is in character cells. A window's
// edges are converted separately, each rounded down (left = x/4,
// right = (x+cx)/4, top = y/8, bottom = (y+cy)/8), so controls that touch
// in dialog units touch in cells; a 318x211 window is 79x26 cells.
//
// A top-level window with a frame (WS_BORDER, WS_DLGFRAME, WS_CAPTION or
// DS_MODALFRAME) draws its frame on the outermost cells of its rectangle;
// its client area is the rectangle less one cell on every side, and its
// children are placed relative to that client area. Child windows have no
// frame: their client area is their whole rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message.h"

namespace plat {

struct InstanceRecord;
using HINSTANCE = InstanceRecord*;

inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;  // border and title bar
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;    // first control of a group
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t DS_SETFONT = 0x0040;
inline constexpr uint32_t DS_MODALFRAME = 0x0080;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

struct RECT {
    int left = 0;    // first column
    int top = 0;     // first row
    int right = 0;   // one past the last column
    int bottom = 0;  // one past the last row
    friend bool operator==(const RECT&, const RECT&) = default;
};

// What WM_CREATE's lParam points to.
struct CREATESTRUCT {
    HINSTANCE instance = nullptr;  // the creating module
    HWND parent = nullptr;         // the parent, or the owner of a top-level window
    int id = 0;                    // the control id
    uint32_t style = 0;            // WS_* and class style bits
    const char* text = "";         // the initial text
    const char* className = "";    // the class the window was created with
};

// Registers a class whose windows carry `windowExtraBytes` bytes of window
// words, zeroed. Names compare without regard to case. False when the name
// is taken or the procedure is null.
bool RegisterClass(const std::string& name, WNDPROC procedure, int windowExtraBytes, HINSTANCE instance);
// False unless `instance` registered the class and no window of it lives.
bool UnregisterClass(const std::string& name, HINSTANCE instance);

// Creates a window of a registered or built-in class ("Static", "Button",
// "Edit") and sends it WM_CREATE; a procedure answering -1 makes creation
// fail. Coordinates in dialog units, relative to the parent's client area
// (to the screen for a top-level window). `parent` is the owner when style
// lacks WS_CHILD. A child is listed by its parent in creation order. Null
// for an unknown class or a dead parent.
HWND CreateWindow(const std::string& className, const std::string& text, uint32_t style, int x, int y, int cx,
                  int cy, HWND parent, int id, HINSTANCE instance);
// The model-only form: a visible window with no size. An unregistered
// class is accepted and gets DefWindowProc.
HWND CreateWindowRecord(const std::string& className, const std::string& text, HWND parent, int id);
// Sends WM_DESTROY to the window, then to its children (parents before
// children, siblings in creation order), while all of them are still live;
// then frees them all. Does nothing for a window already being destroyed.
void DestroyWindow(HWND window);
bool IsWindow(HWND window);

HWND GetDlgItem(HWND dialog, int id);
std::vector<HWND> GetChildren(HWND window);
int GetDlgCtrlID(HWND window);
std::string GetClassName(HWND window);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
uint32_t GetWindowStyle(HWND window);

// Sends WM_SETTEXT (the default procedure stores it and invalidates the
// window while its drawing is on).
void SetWindowText(HWND window, const std::string& text);
std::string GetWindowText(HWND window);

// The redraw flag WM_SETREDRAW sets (through DefWindowProc).
bool IsRedrawEnabled(HWND window);

// Window words: 16 and 32 bits, little-endian, at a byte offset into the
// extra bytes. Out of range: Get returns 0 and Set does nothing (and
// returns 0); otherwise Set returns the previous value.
uint16_t GetWindowWord(HWND window, int offset);
uint16_t SetWindowWord(HWND window, int offset, uint16_t value);
int32_t GetWindowLong(HWND window, int offset);
int32_t SetWindowLong(HWND window, int offset, int32_t value);

// The top-level windows `owner` owns (a host finds the module's windows
// under the window it handed the module).
std::vector<HWND> GetOwnedWindows(HWND owner);
// Every top-level window, bottom to top: in creation order, except for
// those BringWindowToTop raised.
std::vector<HWND> GetTopLevelWindows();

// A pointer the creating module keeps with the window (its context, so a
// window procedure shared by two module instances finds its own).
void SetWindowUserData(HWND window, void* data);
void* GetWindowUserData(HWND window);

// Subclassing: installs `procedure` and returns the one it replaces (null
// for a dead window or a null procedure, which changes nothing).
WNDPROC SetWindowProc(HWND window, WNDPROC procedure);
WNDPROC GetWindowProc(HWND window);

// In cells: the window rectangle on the screen, and the client area with
// its origin at 0,0.
RECT GetWindowRect(HWND window);
RECT GetClientRect(HWND window);

// Returns whether it was visible before; sends WM_SHOWWINDOW on a change
// and invalidates the window (showing) or its parent (hiding).
bool ShowWindow(HWND window, int command);
// Visible and every ancestor visible.
bool IsWindowVisible(HWND window);
// Moves the window last among its siblings, so it is drawn over them; a
// top-level window moves to the top of the top-level windows, and the
// windows it owns with it, above it.
void BringWindowToTop(HWND window);
// Returns whether it was disabled before; sends WM_ENABLE on a change.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
// Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new focus; returns
// the old one. Null clears the focus.
HWND SetFocus(HWND window);
HWND GetFocus();

// Marks the window for drawing at the renderer's next pass.
void InvalidateRect(HWND window, bool erase);
bool IsInvalid(HWND window);
void ValidateWindow(HWND window);
// Sends WM_PAINT at once if the window is invalid.
void UpdateWindow(HWND window);

}  // namespace plat
