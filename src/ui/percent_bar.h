// The progress bar control, window class "Percent": a range and a position,
// the left part filled in proportion and the percentage centred across the
// whole bar, in inverted colours over the filled part.
#pragma once

#include <cstdint>

#include "platform/instance.h"
#include "platform/message.h"

namespace zv {

inline constexpr const char* kPercentClass = "Percent";
inline constexpr unsigned kPercentSetRange = plat::WM_USER;
inline constexpr unsigned kPercentGetRange = plat::WM_USER + 1;
inline constexpr unsigned kPercentSetPosition = plat::WM_USER + 2;
inline constexpr unsigned kPercentGetPosition = plat::WM_USER + 3;

bool RegisterPercentClass(plat::HINSTANCE instance);
void UnregisterPercentClass(plat::HINSTANCE instance);
intptr_t PercentWndProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace zv
