// The entry points of the loadable module. This file holds the one instance
// of the module that a load owns; everything else is in the core library and
// takes that instance explicitly.

#include <cstdint>

#include "host/driver.h"
#include "host/module.h"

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

// The settings dialog and the window procedures arrive with the window
// system; until then they handle nothing.
ZV_EXPORT int INITDLGITEMS(plat::HWND /*dialog*/, uint32_t /*unused*/) { return 0; }

ZV_EXPORT int SETWM_COMMAND(uint16_t /*dialog*/, uint16_t, uint16_t, uint16_t /*control*/, uint16_t) { return 0; }

ZV_EXPORT int GETDLGITEMS(plat::HWND /*dialog*/, uint32_t /*unused*/) { return 1; }

ZV_EXPORT int STATUSDLGPROC(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }

ZV_EXPORT int CHATDLGPROC(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }

ZV_EXPORT long STATICDLGSUBPROC(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }
