// The window model: windows with a class, an id, a text, a parent and
// children. Renderers draw this model; tests read it.
//
// This is the core that dialogs, controls and message dispatch build on.
// Handles stay valid until DestroyWindow; IsWindow tells a live handle from
// a destroyed one without touching freed memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct WindowRecord;
using HWND = WindowRecord*;

inline constexpr unsigned WM_SETREDRAW = 0x000B;

// Creates a window; a child is listed by its parent in creation order.
HWND CreateWindowRecord(const std::string& className, const std::string& text, HWND parent, int id);
// Destroys the window and its children.
void DestroyWindow(HWND window);
bool IsWindow(HWND window);

HWND GetDlgItem(HWND dialog, int id);
std::vector<HWND> GetChildren(HWND window);
int GetDlgCtrlID(HWND window);
std::string GetClassName(HWND window);

void SetWindowText(HWND window, const std::string& text);
std::string GetWindowText(HWND window);

// WM_SETREDRAW switches the window's drawing off (0) and on (1).
long SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
bool IsRedrawEnabled(HWND window);

// Marks the window for drawing at the renderer's next pass.
void InvalidateRect(HWND window, bool erase);
bool IsInvalid(HWND window);
void ValidateWindow(HWND window);

}  // namespace plat
