/*
 * Keeps the process's windows as a tree of records and carries out creation, destruction, focus,
 * visibility, stacking and repaint marking on them. A handle is a pointer to its record, and it
 * counts as valid only while it is in the live set, which is why IsWindow never dereferences it.
 * Creation registers the record before WM_CREATE is sent; destruction first sends WM_DESTROY down
 * the tree and then frees it. Message handlers can destroy windows or move the focus, so several
 * functions check the handle again after SendMessage. State changes mark a window invalid, and
 * UpdateWindow turns that mark into WM_PAINT.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

#include "cell_grid.h"
#include "platform/caret.h"
#include "window_class.h"
#include "window_record.h"

namespace plat {

namespace {

// The live windows of the process. Records are owned here, so a destroyed
// handle is simply absent.
std::unordered_set<HWND>& LiveWindows() {
    static std::unordered_set<HWND> live;
    return live;
}

// The top-level windows, bottom to top.
std::vector<HWND>& ZOrder() {
    static std::vector<HWND> order;
    return order;
}

// Null when no window has the focus. FreeTree clears it when the focused window goes, so it does
// not outlive the record.
HWND focusWindow = nullptr;

HWND NewWindow(const std::string& className, WNDPROC proc, const std::string& text, uint32_t style, HWND parent,
               int id, HINSTANCE instance) {
    auto window = std::make_unique<WindowRecord>();
    window->className = className;
    window->proc = proc;
    window->text = text;
    window->style = style;
    window->id = id;
    window->instance = instance;
    window->background = GetSysColor(COLOR_WINDOW);
    // The same argument means two things: a child lives inside its parent's client area, any other
    // window is merely owned by it and stays top-level.
    if (style & WS_CHILD) {
        window->parent = parent;
    } else {
        window->owner = parent;
    }
    // From here the live set stands for ownership, and FreeTree does the matching delete.
    HWND handle = window.release();
    LiveWindows().insert(handle);
    if (handle->parent) {
        parent->children.push_back(handle);
    } else {
        ZOrder().push_back(handle);
    }
    return handle;
}

// Notifies a window before its children and frees nothing, so a handler can still query the tree.
// The flag is set before the message so that a nested DestroyWindow on the same window returns at
// once.
void SendDestroy(HWND window) {
    window->destroying = true;
    SendMessage(window, WM_DESTROY, 0, 0);
    // A handler may have destroyed children already; walk a copy.
    for (HWND child : std::vector<HWND>(window->children)) {
        if (IsWindow(child) && !child->destroying) SendDestroy(child);
    }
}

// Frees children before their parent and drops the handle from the shared state before the delete.
// It leaves the parent's child list alone, since the recursive call runs while that list is being
// walked; DestroyWindow unlinks the top of the tree itself.
void FreeTree(HWND window) {
    for (HWND child : window->children) FreeTree(child);
    if (focusWindow == window) focusWindow = nullptr;
    if (!window->parent) std::erase(ZOrder(), window);
    DestroyCaret(window);
    PurgeMessages(window);
    LiveWindows().erase(window);
    delete window;
}

// The sign is tested before the cast, which would turn a negative offset into a huge one. With 4
// extra bytes, a 2-byte value fits at offset 2 but not at 3.
bool ValidOffset(HWND window, int offset, int size) {
    return IsWindow(window) && offset >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(size) <= window->extra.size();
}

}  // namespace

// Both conversions round down, also below zero, where plain division would round towards zero: -5
// units across give -((5 + 3) / 4) = -2 cells, not -1.
int CellsAcross(int dialogUnits) { return dialogUnits >= 0 ? dialogUnits / 4 : -((-dialogUnits + 3) / 4); }
int CellsDown(int dialogUnits) { return dialogUnits >= 0 ? dialogUnits / 8 : -((-dialogUnits + 7) / 8); }

// Returns a copy, so the caller can create or destroy windows while walking it. The order is
// unspecified.
std::vector<HWND> LiveWindowList() { return {LiveWindows().begin(), LiveWindows().end()}; }

// A child has no frame here, whatever border bits its style carries.
bool HasFrame(HWND window) {
    return !(window->style & WS_CHILD) && (window->style & (WS_BORDER | WS_DLGFRAME | DS_MODALFRAME));
}

// Adds up offsets from the top-level window down, with one cell for a frame. A child at left 3 in
// a framed window at left 10 starts at 10 + 1 + 3 = 14. The handle must be live; it is not checked
// here.
void ClientOrigin(HWND window, int& x, int& y) {
    int px = 0;
    int py = 0;
    if (window->parent) ClientOrigin(window->parent, px, py);
    const int frame = HasFrame(window) ? 1 : 0;
    x = px + window->rect.left + frame;
    y = py + window->rect.top + frame;
}

// Follows parents, not owners, so an owned dialog is its own top-level window.
HWND TopLevelOf(HWND window) {
    while (window->parent) window = window->parent;
    return window;
}

HWND CreateWindow(const std::string& className, const std::string& text, uint32_t style, int x, int y, int cx,
                  int cy, HWND parent, int id, HINSTANCE instance) {
    const ClassInfo* info = FindClass(className);
    if (!info || (parent && !IsWindow(parent)) || ((style & WS_CHILD) && !parent)) return nullptr;
    HWND window = NewWindow(info->name, info->proc, text, style, parent, id, instance);
    // Converts both edges instead of the width, so neighbours meet without gap or overlap: x 3
    // with cx 6 spans cells 0 to 2, and a control starting at unit 9 begins at cell 2.
    window->rect = {CellsAcross(x), CellsDown(y), CellsAcross(x + cx), CellsDown(y + cy)};
    window->units = {x, y, x + cx, y + cy};
    window->extra.assign(static_cast<size_t>(info->windowExtraBytes), 0);
    window->hasBackground = info->hasBackground;
    window->background = GetSysColor(info->backgroundColour);
    CREATESTRUCT create{instance, parent, id, style, window->text.c_str(), info->name.c_str()};
    // A handler answering -1 refuses the window. It may also have destroyed the window itself,
    // which DestroyWindow tolerates and the last return reports as null.
    if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<intptr_t>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return IsWindow(window) ? window : nullptr;
}

// Makes a visible window without sending WM_CREATE or setting a rectangle. Unlike CreateWindow it
// accepts an unknown class, falling back to DefWindowProc and no extra bytes.
HWND CreateWindowRecord(const std::string& className, const std::string& text, HWND parent, int id) {
    if (parent && !IsWindow(parent)) return nullptr;
    const ClassInfo* info = FindClass(className);
    const uint32_t style = WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP);
    HWND window = NewWindow(className, info ? info->proc : DefWindowProc, text, style, parent, id, nullptr);
    if (info) window->extra.assign(static_cast<size_t>(info->windowExtraBytes), 0);
    return window;
}

void DestroyWindow(HWND window) {
    if (!IsWindow(window) || window->destroying) return;
    SendDestroy(window);
    if (!IsWindow(window)) return;
    // The parent must forget the window before it is freed, or its child list would keep a dead
    // handle.
    if (window->parent) {
        auto& siblings = window->parent->children;
        std::erase(siblings, window);
        InvalidateRect(window->parent, true);
    }
    FreeTree(window);
}

bool IsWindow(HWND window) { return window && LiveWindows().contains(window); }

HWND GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog)) return nullptr;
    // Looks at direct children only; with duplicate ids the earliest in the list wins.
    for (HWND child : dialog->children) {
        if (child->id == id) return child;
    }
    return nullptr;
}

std::vector<HWND> GetChildren(HWND window) { return IsWindow(window) ? window->children : std::vector<HWND>{}; }

int GetDlgCtrlID(HWND window) { return IsWindow(window) ? window->id : 0; }

std::string GetClassName(HWND window) { return IsWindow(window) ? window->className : std::string(); }

HWND GetParent(HWND window) {
    if (!IsWindow(window)) return nullptr;
    return window->parent ? window->parent : window->owner;
}

uint32_t GetWindowStyle(HWND window) { return IsWindow(window) ? window->style : 0; }

// Goes through the window procedure so that a control can react to new text, while GetWindowText
// reads the record directly.
void SetWindowText(HWND window, const std::string& text) {
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

std::string GetWindowText(HWND window) { return IsWindow(window) ? window->text : std::string(); }

bool IsRedrawEnabled(HWND window) { return IsWindow(window) && window->redraw; }

uint16_t GetWindowWord(HWND window, int offset) {
    if (!ValidOffset(window, offset, 2)) return 0;
    const uint8_t* bytes = window->extra.data() + offset;
    // Words are stored low byte first whatever the host's byte order. SetWindowLong keeps that
    // layout: 0x00012345 is stored as 45 23 01 00.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint16_t SetWindowWord(HWND window, int offset, uint16_t value) {
    if (!ValidOffset(window, offset, 2)) return 0;
    const uint16_t previous = GetWindowWord(window, offset);
    uint8_t* bytes = window->extra.data() + offset;
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    return previous;
}

int32_t GetWindowLong(HWND window, int offset) {
    if (!ValidOffset(window, offset, 4)) return 0;
    return static_cast<int32_t>(GetWindowWord(window, offset) | (static_cast<uint32_t>(GetWindowWord(window, offset + 2)) << 16));
}

int32_t SetWindowLong(HWND window, int offset, int32_t value) {
    // Checks all four bytes up front, so a value is never half written.
    if (!ValidOffset(window, offset, 4)) return 0;
    const int32_t previous = GetWindowLong(window, offset);
    const auto bits = static_cast<uint32_t>(value);
    SetWindowWord(window, offset, static_cast<uint16_t>(bits));
    SetWindowWord(window, offset + 2, static_cast<uint16_t>(bits >> 16));
    return previous;
}

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
    if (!IsWindow(window) || !procedure) return nullptr;
    // The previous procedure is returned so that a replacement can pass messages on to it.
    return std::exchange(window->proc, procedure);
}

WNDPROC GetWindowProc(HWND window) { return IsWindow(window) ? window->proc : nullptr; }

RECT GetWindowRect(HWND window) {
    if (!IsWindow(window)) return {};
    int x = 0;
    int y = 0;
    if (window->parent) ClientOrigin(window->parent, x, y);
    const RECT& r = window->rect;
    return {x + r.left, y + r.top, x + r.right, y + r.bottom};
}

RECT GetClientRect(HWND window) {
    if (!IsWindow(window)) return {};
    const int frame = HasFrame(window) ? 2 : 0;
    const RECT& r = window->rect;
    // The frame takes a cell on each side; a framed window one cell wide gets width 0, not -1.
    return {0, 0, std::max(0, r.right - r.left - frame), std::max(0, r.bottom - r.top - frame)};
}

bool ShowWindow(HWND window, int command) {
    if (!IsWindow(window)) return false;
    const bool wasVisible = window->style & WS_VISIBLE;
    const bool show = command != SW_HIDE;
    if (show == wasVisible) return wasVisible;
    if (show) {
        window->style |= WS_VISIBLE;
    } else {
        window->style &= ~WS_VISIBLE;
    }
    // The style is already changed here, so the handler sees the new state. The return value is
    // the earlier visibility, not success.
    SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!IsWindow(window)) return wasVisible;
    // What lay under a hidden window must be drawn again.
    InvalidateRect(show || !window->parent ? window : window->parent, true);
    return wasVisible;
}

// Every ancestor must be visible too; an owner's visibility does not count.
bool IsWindowVisible(HWND window) {
    for (; IsWindow(window); window = window->parent) {
        if (!(window->style & WS_VISIBLE)) return false;
        if (!window->parent) return true;
    }
    return false;
}

namespace {

// Owned windows stay above their owner: they follow it to the top, in
// their own order.
void RaiseTopLevel(HWND window) {
    auto& order = ZOrder();
    std::erase(order, window);
    order.push_back(window);
    // Walks a copy because each recursive call reorders the list. Raising A in [A, B owned by A,
    // C] gives [B, C, A], then [C, A, B].
    for (HWND other : std::vector<HWND>(order)) {
        if (other->owner == window) RaiseTopLevel(other);
    }
}

}  // namespace

void BringWindowToTop(HWND window) {
    if (!IsWindow(window)) return;
    if (!window->parent) {
        RaiseTopLevel(window);
        InvalidateRect(window, true);
        return;
    }
    // The last sibling is the topmost, so this also changes the order GetChildren returns.
    auto& siblings = window->parent->children;
    std::erase(siblings, window);
    siblings.push_back(window);
    InvalidateRect(window, true);
}

bool EnableWindow(HWND window, bool enable) {
    if (!IsWindow(window)) return false;
    const bool wasDisabled = window->style & WS_DISABLED;
    // Already in the wanted state: no message and no repaint.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        if (focusWindow == window) SetFocus(nullptr);
    }
    SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    InvalidateRect(window, true);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window) { return IsWindow(window) && !(window->style & WS_DISABLED); }

HWND SetFocus(HWND window) {
    if (window && !IsWindow(window)) return focusWindow;
    HWND previous = focusWindow;
    if (previous == window) return previous;
    // The focus moves before either message is sent, so a handler calling GetFocus sees the new
    // window.
    focusWindow = window;
    if (window) TopLevelOf(window)->lastFocus = window;
    if (IsWindow(previous)) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<uintptr_t>(window), 0);
    // The WM_KILLFOCUS handler may have destroyed the window or moved the focus on; then
    // WM_SETFOCUS would be wrong.
    if (IsWindow(window) && focusWindow == window) {
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<uintptr_t>(previous), 0);
    }
    return previous;
}

HWND GetFocus() { return focusWindow; }

// Only sets a mark for the whole window; painting waits until WM_PAINT is sent, and repeated calls
// collapse into one.
void InvalidateRect(HWND window, bool /*erase*/) {
    if (IsWindow(window)) window->invalid = true;
}

bool IsInvalid(HWND window) { return IsWindow(window) && window->invalid; }

void ValidateWindow(HWND window) {
    if (IsWindow(window)) window->invalid = false;
}

void UpdateWindow(HWND window) {
    if (IsWindow(window) && window->invalid) SendMessage(window, WM_PAINT, 0, 0);
}

std::vector<HWND> GetTopLevelWindows() { return ZOrder(); }

std::vector<HWND> GetOwnedWindows(HWND owner) {
    std::vector<HWND> owned;
    // A null owner stops here; otherwise it would match every top-level window that has no owner.
    if (!IsWindow(owner)) return owned;
    for (HWND window : LiveWindows()) {
        if (window->owner == owner && !window->parent) owned.push_back(window);
    }
    return owned;
}

// Only the pointer is kept and nothing here frees the data, so its lifetime stays with the caller.
void SetWindowUserData(HWND window, void* data) {
    if (IsWindow(window)) window->userData = data;
}

void* GetWindowUserData(HWND window) { return IsWindow(window) ? window->userData : nullptr; }

}  // namespace plat
