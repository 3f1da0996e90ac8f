#include "platform/window.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace plat {

struct WindowRecord {
    std::string className;
    std::string text;
    int id = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    bool redraw = true;
    bool invalid = true;
};

namespace {

// The live windows of the process. Records are owned here, so a destroyed
// handle is simply absent.
std::unordered_set<HWND>& LiveWindows() {
    static std::unordered_set<HWND> live;
    return live;
}

void DestroyTree(HWND window) {
    for (HWND child : window->children) DestroyTree(child);
    LiveWindows().erase(window);
    delete window;
}

}  // namespace

HWND CreateWindowRecord(const std::string& className, const std::string& text, HWND parent, int id) {
    if (parent && !IsWindow(parent)) return nullptr;
    auto window = std::make_unique<WindowRecord>();
    window->className = className;
    window->text = text;
    window->id = id;
    window->parent = parent;
    HWND handle = window.release();
    LiveWindows().insert(handle);
    if (parent) parent->children.push_back(handle);
    return handle;
}

void DestroyWindow(HWND window) {
    if (!IsWindow(window)) return;
    if (window->parent) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    DestroyTree(window);
}

bool IsWindow(HWND window) { return window && LiveWindows().contains(window); }

HWND GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog)) return nullptr;
    for (HWND child : dialog->children) {
        if (child->id == id) return child;
    }
    return nullptr;
}

std::vector<HWND> GetChildren(HWND window) { return IsWindow(window) ? window->children : std::vector<HWND>{}; }

int GetDlgCtrlID(HWND window) { return IsWindow(window) ? window->id : 0; }

std::string GetClassName(HWND window) { return IsWindow(window) ? window->className : std::string(); }

void SetWindowText(HWND window, const std::string& text) {
    if (!IsWindow(window)) return;
    window->text = text;
    if (window->redraw) window->invalid = true;
}

std::string GetWindowText(HWND window) { return IsWindow(window) ? window->text : std::string(); }

long SendMessage(HWND window, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (!IsWindow(window)) return 0;
    if (message == WM_SETREDRAW) window->redraw = wParam != 0;
    return 0;
}

bool IsRedrawEnabled(HWND window) { return IsWindow(window) && window->redraw; }

void InvalidateRect(HWND window, bool /*erase*/) {
    if (IsWindow(window)) window->invalid = true;
}

bool IsInvalid(HWND window) { return IsWindow(window) && window->invalid; }

void ValidateWindow(HWND window) {
    if (IsWindow(window)) window->invalid = false;
}

}  // namespace plat
