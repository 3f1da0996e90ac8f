// The bell and the mouse cursor. Headless, beeps are only counted and
// cursors do nothing.
#pragma once

#include "platform/window.h"

namespace plat {

// `type` is an MB_ICON* value or 0; it makes no difference headless.
void MessageBeep(unsigned type);
// Beeps since the process started or the last reset.
int BeepCount();
void ResetBeepCount();

struct CursorRecord;
using HCURSOR = CursorRecord*;
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;
// Null: there is no cursor to load.
HCURSOR LoadCursor(HINSTANCE instance, int id);
// Returns the previous cursor: always null.
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace plat
