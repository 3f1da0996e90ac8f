/*
 * Prepares a control's device context for drawing and cuts its text into lines.
 */
#include "control_paint.h"

namespace plat {

void PrepareControl(HWND control, HDC dc, int ctlColorType, bool transparent) {
    PrepareControlColours(control, dc, ctlColorType);
    // Must follow the parent's colours, or they would replace the grey.
    if (!IsWindowEnabled(control)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (transparent) {
        SetBkMode(dc, TRANSPARENT);
        return;
    }
    const RECT client = GetClientRect(control);
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &client, "");
}

std::vector<std::string> SplitLines(const std::string& text) {
    // Starting with one line means empty text gives one empty line, and a final newline adds
    // another.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace plat
