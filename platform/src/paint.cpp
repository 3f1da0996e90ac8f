/*
 * Draws text and filled rectangles into a grid of character cells through device contexts. A new
 * context takes its origin, clip and font from the window. Drawing calls then shift client
 * coordinates by the origin, cut them to the clip and write cells. Live contexts are tracked in a
 * set, so drawing through a released one has no effect. Each context from BeginPaint or GetDC must
 * be given back through EndPaint or ReleaseDC, which free it the same way.
 */
#include "platform/paint.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

#include "cell_grid.h"
#include "cell_text.h"
#include "gdi_objects.h"
#include "window_record.h"

namespace plat {

struct DrawingContext {
    HWND window = nullptr;        // the window drawn on
    CellGrid* surface = nullptr;  // null: drawing goes nowhere
    int originX = 0;              // screen column of the client origin
    int originY = 0;              // screen row of the client origin
    RECT clip;                    // screen cells drawing may touch
    COLORREF text = 0;            // text colour
    COLORREF background = 0;      // background colour
    int bkMode = OPAQUE;          // OPAQUE or TRANSPARENT
    unsigned align = TA_LEFT | TA_TOP;  // SetTextAlign's flags
    HFONT font = nullptr;         // the selected font
    HBRUSH brush = nullptr;       // the selected brush
    int ctlColorType = 0;         // CTLCOLOR_* while a control asks its parent for colours
};

namespace {

std::unordered_set<HDC>& LiveContexts() {
    static std::unordered_set<HDC> live;
    return live;
}

bool IsContext(HDC dc) { return dc && LiveContexts().contains(dc); }

// Rectangles that do not meet give an empty one, not a negative size: columns 0 to 5 and 8 to 10
// give left 8 and right 8.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

RECT ClientOnScreen(HWND window) {
    int x = 0;
    int y = 0;
    ClientOrigin(window, x, y);
    const RECT client = GetClientRect(window);
    return {x, y, x + client.right, y + client.bottom};
}

// The window must be live; BeginPaint and GetDC check that before they call.
HDC NewContext(HWND window) {
    auto* dc = new DrawingContext;
    dc->window = window;
    dc->text = GetSysColor(COLOR_WINDOWTEXT);
    dc->background = GetSysColor(COLOR_WINDOW);
    dc->font = window->font ? window->font : GetStockObject(SYSTEM_FONT);
    dc->brush = GetStockObject(WHITE_BRUSH);
    ClientOrigin(window, dc->originX, dc->originY);
    dc->clip = ClientOnScreen(window);
    // Each ancestor narrows the clip, so a child cannot draw over its parent's neighbours: one
    // spanning columns 10 to 30 in a parent that ends at 20 reaches only 10 to 19.
    for (HWND up = window->parent; up; up = up->parent) dc->clip = Intersect(dc->clip, ClientOnScreen(up));
    // A hidden window keeps a null surface, so its paint code runs as usual but changes no cell.
    if (IsWindowVisible(window)) dc->surface = TopLevelOf(window)->surface;
    LiveContexts().insert(dc);
    return dc;
}

void FreeContext(HDC dc) {
    // Makes a null handle or a second release a no-op.
    if (!IsContext(dc)) return;
    LiveContexts().erase(dc);
    delete dc;
}

// Client cells to screen cells.
RECT OnScreen(HDC dc, const RECT& r) {
    return {r.left + dc->originX, r.top + dc->originY, r.right + dc->originX, r.bottom + dc->originY};
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void Fill(HDC dc, const RECT& clientRect, COLORREF fg, COLORREF bg) {
    if (!dc->surface) return;
    const RECT r = Intersect(OnScreen(dc, clientRect), dc->clip);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // The clip follows the windows, which may reach beyond the grid, so each cell is
            // checked as well. The whole cell is replaced, so a fill wipes the text under it too.
            if (dc->surface->Contains(x, y)) dc->surface->At(x, y) = Cell{U' ', fg, bg};
        }
    }
}

}  // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT& paint) {
    // Reset before the check, so that a failed call leaves no handle from an earlier paint for
    // EndPaint to free.
    paint = PAINTSTRUCT{};
    if (!IsWindow(window)) return nullptr;
    HDC dc = NewContext(window);
    paint.hdc = dc;
    // The whole client area is reported each time; partial updates are not tracked.
    paint.paint = GetClientRect(window);
    if (window->hasBackground) {
        Fill(dc, paint.paint, dc->text, window->background);
        paint.erase = true;
    }
    // Cleared at the start of painting, so an invalidation made while painting outlasts EndPaint
    // and asks for another paint.
    window->invalid = false;
    return dc;
}

void EndPaint(HWND /*window*/, const PAINTSTRUCT& paint) { FreeContext(paint.hdc); }

HDC GetDC(HWND window) { return IsWindow(window) ? NewContext(window) : nullptr; }

void ReleaseDC(HWND /*window*/, HDC dc) { FreeContext(dc); }

// The setters return the previous value, so that a caller can put it back. The 0 for a dead
// context looks the same as black.
COLORREF SetBkColor(HDC dc, COLORREF colour) { return IsContext(dc) ? std::exchange(dc->background, colour) : 0; }
COLORREF GetBkColor(HDC dc) { return IsContext(dc) ? dc->background : 0; }
COLORREF SetTextColor(HDC dc, COLORREF colour) { return IsContext(dc) ? std::exchange(dc->text, colour) : 0; }
COLORREF GetTextColor(HDC dc) { return IsContext(dc) ? dc->text : 0; }
int SetBkMode(HDC dc, int mode) { return IsContext(dc) ? std::exchange(dc->bkMode, mode) : 0; }
unsigned SetTextAlign(HDC dc, unsigned align) { return IsContext(dc) ? std::exchange(dc->align, align) : 0; }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!IsContext(dc) || !IsGdiObject(object)) return nullptr;
    // The kind of the object picks the slot, and the previous object of that kind comes back. The
    // context does not own either of them.
    return std::exchange(object->kind == GdiObjectRecord::Kind::Font ? dc->font : dc->brush, object);
}

// Measured in cells, one for each decoded character and not each byte: "é" takes two bytes in
// UTF-8 but is one wide.
SIZE GetTextExtent(HDC /*dc*/, std::string_view text) { return {static_cast<int>(DecodeUtf8(text).size()), 1}; }

void ExtTextOut(HDC dc, int x, int y, unsigned options, const RECT* clip, std::string_view text) {
    // No character has index -1, so nothing is underlined.
    ExtTextOutUnderlined(dc, x, y, options, clip, text, -1);
}

void ExtTextOutUnderlined(HDC dc, int x, int y, unsigned options, const RECT* clip, std::string_view text,
                          int underlined) {
    if (!IsContext(dc)) return;
    // The box is filled before the text goes over it, and also when the text is empty.
    if (clip && (options & ETO_OPAQUE)) Fill(dc, *clip, dc->text, dc->background);
    if (!dc->surface) return;
    const std::u32string cells = DecodeUtf8(text);
    const int width = static_cast<int>(cells.size());
    int start = x;
    // In the Windows API TA_CENTER includes the bit of TA_RIGHT, so all its bits are compared, and
    // before TA_RIGHT; a plain bit test would centre right-aligned text.
    if ((dc->align & TA_CENTER) == TA_CENTER) {
        // Five characters centred on column 10 start at 8 and end at 12; right-aligned they cover
        // 5 to 9.
        start = x - width / 2;
    } else if (dc->align & TA_RIGHT) {
        start = x - width;
    }
    // Text is one row high, so with its bottom edge at y it fills row y - 1.
    const int row = (dc->align & TA_BOTTOM) ? y - 1 : y;
    RECT limit = dc->clip;
    if (clip && (options & ETO_CLIPPED)) limit = Intersect(limit, OnScreen(dc, *clip));
    for (int i = 0; i < width; ++i) {
        const int sx = dc->originX + start + i;
        const int sy = dc->originY + row;
        // Skips the cell and goes on, because text that starts left of the clip may still run into
        // it.
        if (!Inside(limit, sx, sy) || !dc->surface->Contains(sx, sy)) continue;
        Cell& cell = dc->surface->At(sx, sy);
        cell.ch = cells[static_cast<size_t>(i)];
        cell.fg = dc->text;
        // Set for each cell written, so an old underline is cleared as well. The index counts
        // decoded characters, not bytes.
        cell.underline = i == underlined;
        // Transparent text keeps the background already there, such as a fill drawn before it.
        if (dc->bkMode != TRANSPARENT) cell.bg = dc->background;
    }
}

void TextOut(HDC dc, int x, int y, std::string_view text) { ExtTextOut(dc, x, y, 0, nullptr, text); }

void FillRect(HDC dc, const RECT& rect, HBRUSH brush) {
    if (!IsContext(dc) || !IsGdiObject(brush)) return;
    Fill(dc, rect, dc->text, brush->colour);
}

int GetCtlColorType(HDC dc) { return IsContext(dc) ? dc->ctlColorType : 0; }

// Lets the parent choose a control's colours before it draws. The parent can set them on the
// context while it handles the message, or return a brush whose colour becomes the background.
void PrepareControlColours(HWND control, HDC dc, int ctlColorType) {
    if (!IsContext(dc) || !IsWindow(control)) return;
    HWND parent = control->parent;
    if (!parent) return;
    // Set only while the parent is being asked, so GetCtlColorType gives 0 at other times.
    dc->ctlColorType = ctlColorType;
    const long brush = SendMessage(parent, WM_CTLCOLOR, reinterpret_cast<uintptr_t>(dc), reinterpret_cast<intptr_t>(control));
    dc->ctlColorType = 0;
    auto* handle = reinterpret_cast<HBRUSH>(brush);
    // A parent that does not handle the message may return 0, which is no live brush; the context
    // then keeps its background.
    if (IsGdiObject(handle) && handle->kind == GdiObjectRecord::Kind::Brush) dc->background = handle->colour;
}

}  // namespace plat
