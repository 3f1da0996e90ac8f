/*
 * Implements a bar control that draws its percentage over a partly filled background. Range and
 * position live in the window's own extra words, so each bar has its own state; Paint reads them
 * back through the control's messages. A new range or position is painted at once. The class has
 * to be registered before a bar is created.
 */
#include "ui/percent_bar.h"

#include <string>

#include "platform/paint.h"
#include "platform/window.h"
#include "ui/format.h"

namespace zv {

namespace {

// Window words: range, position; the third word is kept for the font's
// place in the layout.
constexpr int kRangeWord = 0;
// The offsets count bytes and a word takes two, so the position starts at 2 and three words need 6
// bytes.
constexpr int kPositionWord = 2;
constexpr int kExtraBytes = 6;

// The products are held in 16 bits, so the figures are exact only while the position is at most
// 655 and width times position stays below 65536.
void Paint(plat::HWND window) {
    auto range = static_cast<uint16_t>(plat::SendMessage(window, kPercentGetRange, 0, 0));
    auto position = static_cast<uint16_t>(plat::SendMessage(window, kPercentGetPosition, 0, 0));
    // Avoids a division by zero; a bar without a range is drawn empty.
    if (range == 0) {
        range = 1;
        position = 0;
    }
    // 16-bit arithmetic, as the figures have always been computed.
    auto percent = static_cast<uint16_t>(static_cast<uint16_t>(position * 100u) / range);
    std::string text = Format("%d%%", percent);
    // A bar at zero, or below one percent, carries no text.
    if (text == "0%") text.clear();
    plat::PAINTSTRUCT paint;
    plat::HDC dc = plat::BeginPaint(window, paint);
    // The font has to be selected before the height of "X" is measured for centring.
    if (auto font = static_cast<plat::HGDIOBJ>(plat::GetWindowUserData(window))) plat::SelectObject(dc, font);
    plat::SetBkColor(dc, plat::GetSysColor(plat::COLOR_WINDOW));
    plat::SetTextColor(dc, plat::GetSysColor(plat::COLOR_WINDOWTEXT));
    // The parent may change the colours set above, so they are read back from the device context
    // afterwards and not assumed.
    intptr_t brush = plat::SendMessage(plat::GetParent(window), plat::WM_CTLCOLOR, reinterpret_cast<uintptr_t>(dc),
                                       reinterpret_cast<intptr_t>(window));
    if (brush != 0) plat::SelectObject(dc, reinterpret_cast<plat::HGDIOBJ>(brush));
    // Inverted over the filled part.
    plat::COLORREF background = plat::GetBkColor(dc);
    plat::COLORREF foreground = plat::GetTextColor(dc);
    plat::SetTextColor(dc, background);
    plat::SetBkColor(dc, foreground);
    plat::RECT client = plat::GetClientRect(window);
    int width = client.right;
    int height = client.bottom;
    // A width of 300 at position 50 of 200 gives 15000 / 200, so 75 pixels are filled.
    auto fill = static_cast<int>(static_cast<uint16_t>(static_cast<uint16_t>(width * position)) / range);
    plat::SetTextAlign(dc, plat::TA_CENTER | plat::TA_TOP);
    int x = width / 2;
    int y = static_cast<int>(static_cast<unsigned>(height - plat::GetTextExtent(dc, "X").cy) / 2u);
    plat::RECT filled{0, 0, fill, height};
    // The same text is drawn twice at the same place, each time clipped to one part, so a digit on
    // the boundary changes colour within itself. The opaque fills together cover the bar, which is
    // why the repaints need no erasing.
    plat::ExtTextOut(dc, x, y, plat::ETO_OPAQUE | plat::ETO_CLIPPED, &filled, text);
    plat::SetTextColor(dc, foreground);
    plat::SetBkColor(dc, background);
    plat::RECT rest{fill, 0, width, height};
    plat::ExtTextOut(dc, x, y, plat::ETO_OPAQUE | plat::ETO_CLIPPED, &rest, text);
    plat::EndPaint(window, paint);
}

}  // namespace

intptr_t PercentWndProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case plat::WM_CREATE:
            // Goes through the control's own messages, so a new bar starts at 0 of 100 and the
            // words are set in one place only.
            plat::SendMessage(window, kPercentSetRange, 100, 0);
            plat::SendMessage(window, kPercentSetPosition, 0, 0);
            return 0;
        case kPercentSetRange:
        case kPercentSetPosition:
            // Only the low 16 bits of the value are kept, so callers must scale larger figures
            // down first, as SetProgressBar does.
            plat::SetWindowWord(window, message == kPercentSetRange ? kRangeWord : kPositionWord,
                                static_cast<uint16_t>(wParam));
            plat::InvalidateRect(window, false);
            // Paints now instead of when the message queue runs empty, so the bar also moves
            // during a busy transfer.
            plat::UpdateWindow(window);
            return 0;
        case kPercentGetRange:
            return plat::GetWindowWord(window, kRangeWord);
        case kPercentGetPosition:
            return plat::GetWindowWord(window, kPositionWord);
        case plat::WM_SETFONT:
            // A font handle does not fit the third window word here; the
            // bar keeps it as its own pointer instead.
            plat::SetWindowUserData(window, reinterpret_cast<void*>(wParam));
            // For this message lParam tells whether the sender wants a redraw.
            if (lParam != 0) plat::InvalidateRect(window, false);
            return 0;
        case plat::WM_GETFONT:
            return reinterpret_cast<intptr_t>(plat::GetWindowUserData(window));
        case plat::WM_ENABLE:
            plat::InvalidateRect(window, false);
            return 0;
        case plat::WM_GETDLGCODE:
            // Tells the dialog manager to treat the bar as a static control, without keyboard
            // input.
            return plat::DLGC_STATIC;
        case plat::WM_PAINT:
            Paint(window);
            return 0;
        default:
            return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

bool RegisterPercentClass(plat::HINSTANCE instance) {
    return plat::RegisterClass(kPercentClass, &PercentWndProc, kExtraBytes, instance);
}

// The bars must be gone by then; DestroyStatusWindow destroys the dialog first.
void UnregisterPercentClass(plat::HINSTANCE instance) { plat::UnregisterClass(kPercentClass, instance); }

}  // namespace zv
