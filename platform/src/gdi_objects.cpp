/*
 * Keeps fonts and brushes as heap records whose addresses serve as handles. Creation enters the
 * address in a shared set and deletion takes it out, so a handle is checked by lookup, without
 * reading through the pointer. Stock objects go into the same set but carry a flag that makes
 * deletion refuse them.
 */
#include "gdi_objects.h"

#include <unordered_set>

namespace plat {

namespace {

// A static inside a function is built on first use, so the set is ready even for a handle made
// during static initialisation.
std::unordered_set<HGDIOBJ>& LiveObjects() {
    static std::unordered_set<HGDIOBJ> live;
    return live;
}

HGDIOBJ Track(GdiObjectRecord* object) {
    LiveObjects().insert(object);
    return object;
}

HGDIOBJ Stock(GdiObjectRecord::Kind kind, COLORREF colour, const char* face) {
    auto* object = new GdiObjectRecord{kind, face, 0, colour, true};
    return Track(object);
}

}  // namespace

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
        case COLOR_BTNFACE: return RGB(192, 192, 192);
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        case COLOR_BACKGROUND: return RGB(0, 128, 128);
        // COLOR_WINDOWTEXT has no case of its own and gets its black here.
        default: return RGB(0, 0, 0);
    }
}

// Only the address is compared, so a deleted handle can be asked about; it counts as live again
// once a new object gets the same address.
bool IsGdiObject(HGDIOBJ object) { return object && LiveObjects().contains(object); }

HGDIOBJ GetStockObject(int which) {
    // Deliberately never freed: handles out in the module stay valid.
    static HGDIOBJ white = Stock(GdiObjectRecord::Kind::Brush, RGB(255, 255, 255), "");
    static HGDIOBJ black = Stock(GdiObjectRecord::Kind::Brush, RGB(0, 0, 0), "");
    static HGDIOBJ systemFont = Stock(GdiObjectRecord::Kind::Font, 0, "System");
    switch (which) {
        case WHITE_BRUSH: return white;
        case BLACK_BRUSH: return black;
        case SYSTEM_FONT: return systemFont;
        default: return nullptr;
    }
}

HFONT CreateFont(std::string_view faceName, int pointSize) {
    return Track(new GdiObjectRecord{GdiObjectRecord::Kind::Font, std::string(faceName), pointSize, 0, false});
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return Track(new GdiObjectRecord{GdiObjectRecord::Kind::Brush, "", 0, colour, false});
}

bool DeleteObject(HGDIOBJ object) {
    // The lookup must come first, since the stock flag may be read only from a live record.
    if (!IsGdiObject(object) || object->stock) return false;
    LiveObjects().erase(object);
    delete object;
    return true;
}

// The view points into the record and ends with the font; copy it to keep it longer.
std::string_view GetFontFaceName(HFONT font) {
    if (!IsGdiObject(font) || font->kind != GdiObjectRecord::Kind::Font) return {};
    return font->faceName;
}

}  // namespace plat
