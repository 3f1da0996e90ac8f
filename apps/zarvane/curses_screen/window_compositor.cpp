/*
 * Builds a frame by laying the windows out, painting each into a surface of its own and copying
 * the surfaces into one grid of cells, later windows over earlier ones. Dialogs change form before
 * the layout is computed, since that changes their size, and the cursor is placed last. Click goes
 * the other way, from a cell back to a child window; it computes the layout afresh, so it needs
 * the columns and rows of the frame on show. Surfaces and dialog sizes are kept between calls,
 * keyed by window handle.
 */
#include "window_compositor.h"

#include <algorithm>

#include "platform/caret.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/utf8.h"
#include "screen_layout.h"

namespace zarvane {

namespace {

constexpr plat::Cell kBlank{U' ', kTerminalDefaultColour, kTerminalDefaultColour};

// Drops cells outside the frame, so callers need not clip a window that hangs over an edge or a
// message longer than the row. In a frame 80 wide, x 3 and y 2 give index 163.
void Write(TerminalFrame& frame, int x, int y, const plat::Cell& cell) {
    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height) {
        frame.cells[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)] = cell;
    }
}

plat::HWND TopLevelOf(plat::HWND window) {
    while (plat::GetWindowStyle(window) & plat::WS_CHILD) window = plat::GetParent(window);
    return window;
}

// The caret shows only in the focus window, inside its client area.
void PlaceCursor(TerminalFrame& frame, const ScreenLayout& layout) {
    const plat::CaretPosition caret = plat::GetCaretPosition();
    if (!caret.window || caret.window != plat::GetFocus() || !plat::IsWindowVisible(caret.window)) return;
    const plat::RECT client = plat::GetClientRect(caret.window);
    if (caret.x < 0 || caret.y < 0 || caret.x >= client.right || caret.y >= client.bottom) return;
    const plat::HWND top = TopLevelOf(caret.window);
    for (const PlacedWindow& placed : layout.windows) {
        if (placed.window != top) continue;
        // A child's client area is its whole rectangle.
        const plat::RECT topRect = plat::GetWindowRect(top);
        const plat::RECT rect = plat::GetWindowRect(caret.window);
        // Window rectangles share one coordinate space, so the difference of the left edges is the
        // child's offset in its top-level window. With the window placed at column 5, edges at 12
        // and 10 and the caret at 3, the cursor lands in column 10.
        frame.cursorX = placed.x + rect.left - topRect.left + caret.x;
        frame.cursorY = placed.y + rect.top - topRect.top + caret.y;
        frame.cursorShown = frame.cursorX < frame.width && frame.cursorY < frame.height;
    }
    // Hidden when a window above covers it.
    if (frame.cursorShown) {
        // Turns true only once the loop has passed the caret's own window: those listed earlier
        // are drawn beneath it and cannot cover the cursor.
        bool above = false;
        for (const PlacedWindow& placed : layout.windows) {
            if (placed.window == top) {
                above = true;
                continue;
            }
            if (above && frame.cursorX >= placed.x && frame.cursorX < placed.x + placed.width &&
                frame.cursorY >= placed.y && frame.cursorY < placed.y + placed.height) {
                frame.cursorShown = false;
            }
        }
    }
}

void ShowTooSmall(TerminalFrame& frame, const ScreenLayout& layout) {
    const std::string message = "Terminal too small: need " + std::to_string(layout.neededWidth) + "x" +
                                std::to_string(layout.neededHeight);
    for (size_t i = 0; i < message.size(); ++i) {
        Write(frame, static_cast<int>(i), 0, plat::Cell{static_cast<char32_t>(message[i]), kTerminalDefaultColour, kTerminalDefaultColour});
    }
}

}  // namespace

// The cells are sized from the members, not the parameters: width and height are declared first
// and so already hold the clamped values. A negative size gives an empty frame.
TerminalFrame::TerminalFrame(int columns, int rows)
    : width(std::max(0, columns)), height(std::max(0, rows)),
      cells(static_cast<size_t>(width) * static_cast<size_t>(height), kBlank) {}

plat::Cell TerminalFrame::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return kBlank;
    return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

std::string TerminalFrame::RowText(int y) const {
    std::u32string text;
    for (int x = 0; x < width; ++x) text += At(x, y).ch;
    std::string row = plat::EncodeUtf8(text);
    // On a blank row the search returns npos, and adding 1 wraps to 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

plat::WindowSurface& WindowCompositor::SurfaceOf(plat::HWND window) {
    auto& surface = surfaces_[window];
    const plat::RECT r = plat::GetWindowRect(window);
    // A new window may reuse a dead one's handle; a window laid out again
    // may have changed its size.
    if (!surface || !surface->Attached() || surface->Width() != r.right - r.left ||
        surface->Height() != r.bottom - r.top) {
        // Replacing the surface destroys the old one, so a reference returned earlier for this
        // window must not be kept across calls.
        surface = std::make_unique<plat::WindowSurface>(window);
    }
    return *surface;
}

void WindowCompositor::FitDialogs(int columns, int rows) {
    std::erase_if(fullSizes_, [](const auto& entry) { return !plat::IsWindow(entry.first); });
    for (plat::HWND window : plat::GetTopLevelWindows()) {
        const plat::RECT r = plat::GetWindowRect(window);
        if (!plat::IsDialogCompact(window)) {
            if (r.right - r.left <= columns && r.bottom - r.top <= rows) continue;
            // Even where the compact form does not fit, the terminal then
            // asks for the least it needs.
            plat::SetDialogCompact(window, true);
            // The rectangle was read before the switch, so this is still the full size. It is what
            // decides later whether the dialog can grow back.
            fullSizes_[window] = {r.right - r.left, r.bottom - r.top};
        } else if (auto full = fullSizes_.find(window);
                   full == fullSizes_.end() || (full->second.cx <= columns && full->second.cy <= rows)) {
            // A dialog of 80x25 made compact on a 60x20 terminal returns to full form only at 80
            // columns and 25 rows or more. Testing its current, compact size instead would make it
            // flip between the forms from call to call.
            plat::SetDialogCompact(window, false);
        }
    }
}

TerminalFrame WindowCompositor::Compose(int columns, int rows) {
    std::erase_if(surfaces_, [](const auto& entry) { return !entry.second->Attached(); });
    TerminalFrame frame(columns, rows);
    // Must come before the layout, which would otherwise hold the sizes from before a dialog
    // changed form.
    FitDialogs(columns, rows);
    const ScreenLayout layout = LayOutWindows(columns, rows);
    // Painting goes on even while the terminal is too small, so what the
    // windows show is current when it grows again.
    for (const PlacedWindow& placed : layout.windows) {
        if (plat::IsWindow(placed.window)) SurfaceOf(placed.window).Paint();
    }
    if (!layout.Fits(columns, rows)) {
        ShowTooSmall(frame, layout);
        return frame;
    }
    for (const PlacedWindow& placed : layout.windows) {
        // A window may have closed itself while it drew.
        if (!plat::IsWindow(placed.window)) continue;
        const plat::WindowSurface& surface = SurfaceOf(placed.window);
        for (int y = 0; y < placed.height; ++y) {
            for (int x = 0; x < placed.width; ++x) Write(frame, placed.x + x, placed.y + y, surface.At(x, y));
        }
    }
    PlaceCursor(frame, layout);
    return frame;
}

bool WindowCompositor::Click(int columns, int rows, int x, int y) {
    const ScreenLayout layout = LayOutWindows(columns, rows);
    // The layout runs bottom to top, so walking it backwards meets the topmost window under the
    // click first.
    for (auto placed = layout.windows.rbegin(); placed != layout.windows.rend(); ++placed) {
        if (x < placed->x || y < placed->y || x >= placed->x + placed->width || y >= placed->y + placed->height) continue;
        // Only the window that takes keys takes clicks: one below a modal
        // dialog waits for it.
        if (placed->window != plat::GetActiveWindow()) return false;
        const plat::RECT top = plat::GetWindowRect(placed->window);
        // The reverse of the sum in PlaceCursor: a click at column 8 on a window placed at 5 whose
        // left edge is 10 becomes 13, comparable with the children's rectangles.
        const int sx = top.left + x - placed->x;
        const int sy = top.top + y - placed->y;
        // The topmost child there; a group box only frames the others.
        const std::vector<plat::HWND> children = plat::GetChildren(placed->window);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            const plat::RECT r = plat::GetWindowRect(*child);
            if (sx < r.left || sy < r.top || sx >= r.right || sy >= r.bottom || !plat::IsWindowVisible(*child)) continue;
            // A child that does not take the press lets the search go on to those beneath it.
            if (plat::PressWithMouse(*child)) return true;
        }
        return false;
    }
    return false;
}

plat::SIZE WindowCompositor::Needs(bool compact) {
    std::erase_if(compactSizes_, [](const auto& entry) { return !plat::IsWindow(entry.first); });
    plat::SIZE needed;
    for (plat::HWND window : plat::GetTopLevelWindows()) {
        const plat::RECT r = plat::GetWindowRect(window);
        plat::SIZE size{r.right - r.left, r.bottom - r.top};
        if (!plat::IsWindowVisible(window) || size.cx <= 0 || size.cy <= 0) continue;
        if (plat::IsDialogCompact(window)) {
            // A compact dialog without a remembered full size counts with its current one.
            if (auto full = fullSizes_.find(window); !compact && full != fullSizes_.end()) size = full->second;
        } else if (compact) {
            Forms& forms = compactSizes_[window];
            // A new entry starts at zero, which no size reaching this point equals, so the first
            // call measures. Later calls reuse the result until the full size changes.
            if (forms.full.cx != size.cx || forms.full.cy != size.cy) {
                plat::SetDialogCompact(window, true);
                const plat::RECT c = plat::GetWindowRect(window);
                // Back to full form at once, so asking for the needs leaves the dialog as it was.
                plat::SetDialogCompact(window, false);
                forms = {size, {c.right - c.left, c.bottom - c.top}};
            }
            size = forms.compact;
        }
        // Width and height are maximised separately: windows of 80x10 and 40x25 need 80x25.
        needed.cx = std::max(needed.cx, size.cx);
        needed.cy = std::max(needed.cy, size.cy);
    }
    return needed;
}

void WindowCompositor::RepaintAll() {
    for (auto& [window, surface] : surfaces_) surface->PaintAll();
}

}  // namespace zarvane
