// Drawing on a window's cells: drawing contexts, colours, fonts, brushes.
//
// Coordinates are in cells, relative to the window's client area; all
// drawing is clipped to the client area and to those of its ancestors. A
// context draws onto the headless screen attached to the window's top-level
// window (see headless_screen.h); without one, or for a hidden window, it
// draws nothing but still answers every query.
//
// Text is UTF-8; every code point takes one cell.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/window.h"

namespace plat {

// Colours are 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}

inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
// Fixed: window white, text black, highlight navy, button face light grey.
COLORREF GetSysColor(int index);

struct GdiObjectRecord;
using HGDIOBJ = GdiObjectRecord*;
using HFONT = HGDIOBJ;   // a face name and height; cells ignore it
using HBRUSH = HGDIOBJ;  // a solid colour

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int SYSTEM_FONT = 13;
// Stock objects live for the whole process; DeleteObject ignores them.
HGDIOBJ GetStockObject(int which);
HFONT CreateFont(std::string_view faceName, int pointSize);
HBRUSH CreateSolidBrush(COLORREF colour);
bool DeleteObject(HGDIOBJ object);
// The face name of a font ("" for anything else).
std::string_view GetFontFaceName(HFONT font);

struct DrawingContext;
using HDC = DrawingContext*;

struct PAINTSTRUCT {
    HDC hdc = nullptr;   // the context BeginPaint returned
    bool erase = false;  // true: BeginPaint filled the client area with the class background
    RECT paint;          // the area to draw: the client rectangle
};

// Fills the client area with the class background (if the class has one),
// validates the window and returns a context with the default colours
// (COLOR_WINDOWTEXT on COLOR_WINDOW), left/top alignment, opaque text.
HDC BeginPaint(HWND window, PAINTSTRUCT& paint);
void EndPaint(HWND window, const PAINTSTRUCT& paint);
// A context for drawing outside WM_PAINT; no erasing, no validation.
HDC GetDC(HWND window);
void ReleaseDC(HWND window, HDC dc);

// Each setter returns the previous value.
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
inline constexpr int TRANSPARENT = 1;  // text keeps the cells' background
inline constexpr int OPAQUE = 2;       // text cells get the background colour
int SetBkMode(HDC dc, int mode);
// Selects a font or a brush; returns the previous one of that kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

inline constexpr unsigned TA_LEFT = 0;     // x is the first column
inline constexpr unsigned TA_RIGHT = 2;    // x is one past the last column
inline constexpr unsigned TA_CENTER = 6;   // x is the middle: the text starts at x - width/2
inline constexpr unsigned TA_TOP = 0;      // y is the text's row
inline constexpr unsigned TA_BOTTOM = 8;   // y is one past the text's row
unsigned SetTextAlign(HDC dc, unsigned align);

struct SIZE {
    int cx = 0;  // columns
    int cy = 0;  // rows
};
// One row high, one column per code point.
SIZE GetTextExtent(HDC dc, std::string_view text);

inline constexpr unsigned ETO_OPAQUE = 0x0002;   // fill `clip` with the background colour first
inline constexpr unsigned ETO_CLIPPED = 0x0004;  // draw the text only inside `clip`
// Draws the text aligned at x,y. `clip` may be null when neither option is
// given.
void ExtTextOut(HDC dc, int x, int y, unsigned options, const RECT* clip, std::string_view text);
// The same with the code point at index `underlined` (none when negative)
// underlined: how a label shows its mnemonic letter.
void ExtTextOutUnderlined(HDC dc, int x, int y, unsigned options, const RECT* clip, std::string_view text,
                          int underlined);
void TextOut(HDC dc, int x, int y, std::string_view text);
// Fills with the brush's colour, leaving blanks.
void FillRect(HDC dc, const RECT& rect, HBRUSH brush);

inline constexpr int CTLCOLOR_EDIT = 1;
inline constexpr int CTLCOLOR_BTN = 3;
inline constexpr int CTLCOLOR_DLG = 4;
inline constexpr int CTLCOLOR_STATIC = 6;
// The kind of control whose WM_CTLCOLOR carries this context; 0 otherwise.
int GetCtlColorType(HDC dc);
// Sends WM_CTLCOLOR for `control` to its parent with this context; applies
// a returned brush's colour as the background colour. What controls do
// before they draw.
void PrepareControlColours(HWND control, HDC dc, int ctlColorType);

}  // namespace plat
