// The entry points of the loadable module. This file holds the one instance
// of the module that a load owns; everything else is in the core library and
// takes that instance explicitly.

#include <cstdint>
#include <type_traits>

#include "host/driver.h"
#include "host/module.h"
#include "zarvane/entry_points.h"
#include "settings/settings_dialog.h"
#include "ui/chat.h"
#include "ui/status_window.h"

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

zv::Module& Instance() {
    static zv::Module module;
    return module;
}

}  // namespace

ZV_EXPORT int LIBMAIN(plat::HINSTANCE instance, uint16_t /*dataSegment*/, uint16_t /*heapSize*/,
                      const char* /*commandLine*/) {
    zv::LibMain(Instance(), instance);
    return 1;
}

ZV_EXPORT int WEP(int16_t /*exitCode*/) { return 0; }

ZV_EXPORT uint16_t GET_DLL_CAPS(uint8_t* buffer) { return zv::GetDllCaps(buffer); }

ZV_EXPORT int STARTDLL_XFER(uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, uint16_t,
                            uint16_t, uint16_t sendFlag, uint16_t) {
    return zv::StartTransfer(Instance(), transferRecord, portRecord, hostWindow, sendFlag != 0);
}

ZV_EXPORT int DLL_XFER(uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, uint16_t, uint16_t,
                       uint16_t) {
    return zv::TransferSlice(Instance(), transferRecord, portRecord, hostWindow);
}

ZV_EXPORT int INITDLGITEMS(plat::HWND dialog, uint32_t /*unused*/) {
    zv::InitDlgItems(Instance(), dialog);
    return 1;
}

// The dialog window travels as a full handle here; the three words after it
// are not used, the control id comes fourth.
ZV_EXPORT int SETWM_COMMAND(plat::HWND dialog, uint16_t, uint16_t, uint16_t control, uint16_t) {
    return zv::SetWmCommand(Instance(), dialog, control);
}

ZV_EXPORT int GETDLGITEMS(plat::HWND dialog, uint32_t /*unused*/) { return zv::GetDlgItems(Instance(), dialog); }

// Beyond the table a host must call: one that does not look for it reads the
// same in the last two messages.
ZV_EXPORT int GET_DLL_RESULT(zv::DllResult* result) { return zv::GetDllResult(Instance(), result); }

// The window procedures find their module through their window, so the
// exported names and the ones the module registers are the same functions.
ZV_EXPORT intptr_t STATUSDLGPROC(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return zv::StatusDlgProc(window, message, wParam, lParam);
}

ZV_EXPORT intptr_t CHATDLGPROC(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return zv::ChatDlgProc(window, message, wParam, lParam);
}

ZV_EXPORT intptr_t STATICDLGSUBPROC(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return zv::StaticDlgSubProc(window, message, wParam, lParam);
}

// Each export has the signature the boundary gives it, so a host calling it
// through that signature calls what is here.
static_assert(std::is_same_v<decltype(&LIBMAIN), zv::entry::LibMainFn>);
static_assert(std::is_same_v<decltype(&WEP), zv::entry::WepFn>);
static_assert(std::is_same_v<decltype(&GET_DLL_CAPS), zv::entry::GetDllCapsFn>);
static_assert(std::is_same_v<decltype(&STARTDLL_XFER), zv::entry::StartDllXferFn>);
static_assert(std::is_same_v<decltype(&DLL_XFER), zv::entry::DllXferFn>);
static_assert(std::is_same_v<decltype(&INITDLGITEMS), zv::entry::InitDlgItemsFn>);
static_assert(std::is_same_v<decltype(&SETWM_COMMAND), zv::entry::SetWmCommandFn>);
static_assert(std::is_same_v<decltype(&GETDLGITEMS), zv::entry::GetDlgItemsFn>);
static_assert(std::is_same_v<decltype(&GET_DLL_RESULT), zv::entry::GetDllResultFn>);
static_assert(std::is_same_v<decltype(&STATUSDLGPROC), zv::entry::DialogProcFn>);
static_assert(std::is_same_v<decltype(&CHATDLGPROC), zv::entry::DialogProcFn>);
static_assert(std::is_same_v<decltype(&STATICDLGSUBPROC), zv::entry::DialogProcFn>);
