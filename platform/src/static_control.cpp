/*
 * Draws a static text control and gives the dialog code its control type; other messages go to
 * DefWindowProc. Painting picks an anchor from the alignment style, locates the mnemonic letter,
 * then draws the text one line per row. Nothing is kept between calls: text, style and size are
 * read from the window at each paint.
 */
#include <algorithm>

#include "builtin_classes.h"
#include "cell_text.h"
#include "control_paint.h"
#include "platform/controls.h"
#include "platform/dialog_keys.h"

namespace plat {

namespace {

void PaintStatic(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, paint);
    PrepareControl(window, dc, CTLCOLOR_STATIC, false);
    const uint32_t style = GetWindowStyle(window);
    const std::string text = (style & SS_NOPREFIX) ? GetWindowText(window) : StripMnemonic(GetWindowText(window));
    const RECT client = GetClientRect(window);
    int x = 0;
    unsigned align = TA_LEFT;
    // The low four bits hold one alignment value, not separate flags, so they are masked and
    // compared as a whole.
    if ((style & 0x0F) == SS_CENTER) {
        x = client.right / 2;
        align = TA_CENTER;
    } else if ((style & 0x0F) == SS_RIGHT) {
        x = client.right;
        align = TA_RIGHT;
    }
    SetTextAlign(dc, align | TA_TOP);
    // The mnemonic letter as a line and a column of it.
    int mnemonicRow = -1;
    int mnemonicColumn = GetMnemonicIndex(window);
    if (mnemonicColumn >= 0) {
        const std::u32string codes = DecodeUtf8(text);
        mnemonicRow = 0;
        // Turns an index into the whole text into a row and column. In "ab\ncd", index 4 meets the
        // newline at 2 and becomes row 1, column 4 - 2 - 1 = 1, the 'd'. The bound is fixed at the
        // start, so changing mnemonicColumn does not move it.
        for (size_t i = 0, end = std::min(codes.size(), static_cast<size_t>(mnemonicColumn)); i < end; ++i) {
            if (codes[i] == U'\n') {
                ++mnemonicRow;
                mnemonicColumn = static_cast<int>(end - i - 1);
            }
        }
    }
    int row = 0;
    // A line longer than the control keeps its start and its end, and
    // loses the underline its letters would not match.
    for (const std::string& line : SplitLines(text)) {
        const std::string shown = ShortenMiddle(line, client.right);
        const int underlined = row == mnemonicRow && shown.size() == line.size() ? mnemonicColumn : -1;
        ExtTextOutUnderlined(dc, x, row++, ETO_CLIPPED, &client, shown, underlined);
    }
    EndPaint(window, paint);
}

}  // namespace

intptr_t StaticProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_PAINT:
            PaintStatic(window);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace plat
