/*
 * Gives each visible top-level window that has a size a terminal position, in one pass over the
 * platform's list. A window starts out centred; when its parent was placed earlier in the pass,
 * its own rectangle counts instead as an offset into the parent's client area. Clamping comes
 * last.
 */
#include "screen_layout.h"

#include <algorithm>

namespace zarvane {

namespace {

const PlacedWindow* Find(const std::vector<PlacedWindow>& placed, plat::HWND window) {
    for (const PlacedWindow& p : placed) {
        if (p.window == window) return &p;
    }
    return nullptr;
}

// How far the client area starts inside the window: its frame.
int FrameOf(plat::HWND window) {
    const plat::RECT outer = plat::GetWindowRect(window);
    // An outer width of 42 around a client width of 40 gives 1; the caller uses the same number
    // for rows.
    return (outer.right - outer.left - plat::GetClientRect(window).right) / 2;
}

// The free space is negative for a window larger than the terminal; the outer max then gives 0, so
// Clamp(3, -5) keeps the top-left corner on screen.
int Clamp(int value, int free) { return std::max(0, std::min(value, free)); }

}  // namespace

ScreenLayout LayOutWindows(int columns, int rows) {
    ScreenLayout layout;
    for (plat::HWND window : plat::GetTopLevelWindows()) {
        const plat::RECT r = plat::GetWindowRect(window);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        if (!plat::IsWindowVisible(window) || width <= 0 || height <= 0) continue;
        PlacedWindow placed{window, (columns - width) / 2, (rows - height) / 2, width, height};
        // Owners are older than what they own, so they are placed already.
        if (const PlacedWindow* owner = Find(layout.windows, plat::GetParent(window))) {
            const int frame = FrameOf(owner->window);
            placed.x = owner->x + frame + r.left;
            placed.y = owner->y + frame + r.top;
        }
        placed.x = Clamp(placed.x, columns - width);
        placed.y = Clamp(placed.y, rows - height);
        layout.neededWidth = std::max(layout.neededWidth, width);
        layout.neededHeight = std::max(layout.neededHeight, height);
        layout.windows.push_back(placed);
    }
    return layout;
}

}  // namespace zarvane
