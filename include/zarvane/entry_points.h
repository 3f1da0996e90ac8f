// The module's exported entry points, by name and signature, what
// GET_DLL_CAPS answers and what GET_DLL_RESULT fills. A host finds each by
// its name in the loaded module.
#pragma once

#include <cstdint>

#include "platform/instance.h"
#include "platform/window.h"

namespace zv {

// What GET_DLL_CAPS returns, and the auto-start string it copies: what a
// remote that starts a batch with files sends first (CR, "ZV*", STX, "R"),
// with its terminating NUL, 7 bytes.
inline constexpr uint16_t kCapabilities = 0x0083;
inline constexpr uint8_t kAutoStartString[7] = {0x0D, 'Z', 'V', '*', 0x02, 'R', 0x00};

// What a transfer ended with: the figures of the module's final line and of
// the counts line before it, for a host that would rather not read them out
// of the text. A plain record, the same on both sides of the boundary.
struct DllResult {
    int32_t exitCode = 0;
    int32_t filesSent = 0;
    int32_t filesReceived = 0;
    int32_t directoriesSent = 0;       // directory entries of trees sent
    int32_t directoriesReceived = 0;   // directory entries of trees made or found here
    int32_t entriesAnnounced = 0;      // the remote's files, segments and directories
    int32_t entriesTaken = 0;          // of those, the ones taken here
};

namespace entry {
using LibMainFn = int (*)(plat::HINSTANCE instance, uint16_t dataSegment, uint16_t heapSize, const char* commandLine);
using WepFn = int (*)(int16_t exitCode);
using GetDllCapsFn = uint16_t (*)(uint8_t* buffer);
// The send word is the sixth argument; the others are not used.
using StartDllXferFn = int (*)(uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, uint16_t,
                               uint16_t, uint16_t sendFlag, uint16_t);
using DllXferFn = int (*)(uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, uint16_t, uint16_t,
                          uint16_t);
// The settings page: fill its controls, hand it a button's command (the
// control id is the fourth word), read it back and save.
using InitDlgItemsFn = int (*)(plat::HWND dialog, uint32_t);
using SetWmCommandFn = int (*)(plat::HWND dialog, uint16_t, uint16_t, uint16_t control, uint16_t);
using GetDlgItemsFn = int (*)(plat::HWND dialog, uint32_t);
// Fills `result` and returns 1 once the transfer last started has ended;
// 0, with `result` untouched, before that. A module without this entry
// point still says all of it in its last two messages.
using GetDllResultFn = int (*)(DllResult* result);
using DialogProcFn = intptr_t (*)(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

inline constexpr const char* kLibMain = "LIBMAIN";
inline constexpr const char* kWep = "WEP";
inline constexpr const char* kGetDllCaps = "GET_DLL_CAPS";
inline constexpr const char* kStartDllXfer = "STARTDLL_XFER";
inline constexpr const char* kDllXfer = "DLL_XFER";
inline constexpr const char* kInitDlgItems = "INITDLGITEMS";
inline constexpr const char* kSetWmCommand = "SETWM_COMMAND";
inline constexpr const char* kGetDlgItems = "GETDLGITEMS";
inline constexpr const char* kGetDllResult = "GET_DLL_RESULT";
}  // namespace entry

}  // namespace zv
