// Drawing steps the built-in controls share.
#pragma once

#include <string>
#include <vector>

#include "platform/paint.h"

namespace plat {

// Asks the parent for colours, greys the text of a disabled control and,
// unless `transparent`, fills the client area with the background colour.
void PrepareControl(HWND control, HDC dc, int ctlColorType, bool transparent);
// The text's lines, split at "\r\n" or "\n".
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace plat
