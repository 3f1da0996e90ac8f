// The procedures of the built-in classes.
#pragma once

#include "platform/message.h"

namespace plat {

// These share one signature so that each can serve as a window procedure; ButtonProc hands
// messages it does not handle to DefWindowProc.
intptr_t StaticProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t ButtonProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t EditProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t DialogWindowProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace plat
