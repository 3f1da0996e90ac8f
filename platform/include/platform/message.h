// Window messages: their numbers, the window procedure type, and the
// process's posted-message queue.
//
// Threading: windows, messages and painting belong to one thread (the host's
// user-interface thread); none of these functions may be called from another.
//
// Parameter conventions that differ from the 16-bit original because a
// handle no longer fits in 16 bits:
//   WM_COMMAND   wParam: bits 0..15 the control id, bits 16..31 the
//                notification code (use MakeCommandWParam / CommandId /
//                CommandCode); lParam: the control's handle (0 for menus and
//                accelerators). A click (BN_CLICKED = 0) therefore has
//                wParam == id.
//   WM_CTLCOLOR  wParam: the control's drawing context (HDC); lParam: the
//                control's handle. The kind of control (CTLCOLOR_*) is read
//                with GetCtlColorType(hdc). Returns a brush (HBRUSH) to fill
//                the control's background with, or 0 for the colours the
//                context already holds.
//   WM_SETTEXT   lParam: const char* (NUL-terminated UTF-8).
//   WM_GETTEXT   wParam: buffer size in bytes; lParam: char* buffer. Returns
//                the bytes copied, not counting the NUL.
//   WM_SETFONT   wParam: HFONT; lParam: nonzero to redraw.
//   WM_CHAR      wParam: a Unicode code point (8 Backspace, 13 Return).
#pragma once

#include <cstdint>

namespace plat {

struct WindowRecord;
using HWND = WindowRecord*;

using WNDPROC = intptr_t (*)(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_SETFOCUS = 0x0007;      // wParam: the window losing focus
inline constexpr unsigned WM_KILLFOCUS = 0x0008;     // wParam: the window gaining focus
inline constexpr unsigned WM_ENABLE = 0x000A;        // wParam: 1 enabled, 0 disabled
inline constexpr unsigned WM_SETREDRAW = 0x000B;     // wParam: 1 drawing on, 0 off
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;    // wParam: 1 shown, 0 hidden
inline constexpr unsigned WM_CTLCOLOR = 0x0019;
inline constexpr unsigned WM_SETFONT = 0x0030;
inline constexpr unsigned WM_GETFONT = 0x0031;
inline constexpr unsigned WM_GETDLGCODE = 0x0087;
inline constexpr unsigned WM_KEYDOWN = 0x0100;       // wParam: virtual key code
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_INITDIALOG = 0x0110;    // wParam: control to focus; lParam: creation parameter
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_USER = 0x0400;          // first private message

// What a control answers to WM_GETDLGCODE.
inline constexpr intptr_t DLGC_WANTARROWS = 0x0001;
inline constexpr intptr_t DLGC_WANTTAB = 0x0002;
inline constexpr intptr_t DLGC_WANTALLKEYS = 0x0004;
inline constexpr intptr_t DLGC_HASSETSEL = 0x0008;
inline constexpr intptr_t DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr intptr_t DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr intptr_t DLGC_RADIOBUTTON = 0x0040;
inline constexpr intptr_t DLGC_WANTCHARS = 0x0080;
inline constexpr intptr_t DLGC_STATIC = 0x0100;
inline constexpr intptr_t DLGC_BUTTON = 0x2000;

constexpr uintptr_t MakeCommandWParam(int id, unsigned code) {
    return (static_cast<uintptr_t>(code & 0xFFFFu) << 16) | (static_cast<uintptr_t>(id) & 0xFFFFu);
}
// The id as the signed 16-bit value a template gives (-1 stays -1).
constexpr int CommandId(uintptr_t wParam) { return static_cast<int16_t>(wParam & 0xFFFFu); }
constexpr unsigned CommandCode(uintptr_t wParam) { return static_cast<unsigned>((wParam >> 16) & 0xFFFFu); }

struct MSG {
    HWND window = nullptr;     // the addressee; null for a message to the thread
    unsigned message = 0;      // the message number
    uintptr_t wParam = 0;      // first parameter
    intptr_t lParam = 0;       // second parameter
};

// Calls the window's procedure at once and returns its answer; 0 for a
// handle that is not a live window.
long SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Appends to the queue; false for a handle that is neither null nor live.
bool PostMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Takes (remove) or reads the oldest message for `filter` (null: any).
bool PeekMessage(MSG& message, HWND filter, bool remove);
long DispatchMessage(const MSG& message);

// Dispatches queued messages, oldest first, until the queue is empty,
// including those posted by the handlers meanwhile; returns how many were
// dispatched. Each message leaves the queue before it is dispatched, so a
// handler may post, send, or pump again (a nested pump simply dispatches
// the rest). Messages to the thread (null window) are dropped, and
// destroying a window drops its queued messages.
int PumpMessages();
// The number of messages waiting.
int QueuedMessageCount();

// Answers every message a procedure leaves to the system: texts, fonts, the
// redraw flag, painting (validates), WM_CLOSE (destroys the window).
intptr_t DefWindowProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Calls `previous` as a subclassing procedure passes a message on.
intptr_t CallWindowProc(WNDPROC previous, HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace plat
