// The transfer driver: the life-cycle entry points and the state machine that
// every DLL_XFER call advances by one slice.
//
// The host calls StartTransfer once per transfer and then TransferSlice again
// and again from its own loop. A slice does one bounded step of one phase,
// then the idle poll, and returns. When the driver's state comes back to
// Announce the host is told, once, that the transfer is done; the result is
// in HostStatus, in the final message and in GetDllResult.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/module.h"
#include "zarvane/entry_points.h"
#include "zarvane/version.h"

namespace zv {

inline constexpr uint16_t kDefaultFileBufferSize = 10240;

// The message resources of the module.
inline constexpr uint16_t kMessageResourceType = 20040;

// Binds a fresh module to its instance; the whole state starts at zero.
void LibMain(Module& m, plat::HINSTANCE instance);
// Copies the auto-start string (7 bytes) and returns the capability word.
uint16_t GetDllCaps(uint8_t* buffer);
// 1 when the transfer is set up, 0 while another start is in progress.
int StartTransfer(Module& m, uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow, bool send);
// One slice of work; always 1.
int TransferSlice(Module& m, uint8_t* transferRecord, uint8_t* portRecord, plat::HWND hostWindow);

// Fills `result` and returns 1 once the transfer last started has ended,
// with what its final line and the counts line before it say; else 0.
int GetDllResult(const Module& m, DllResult* result);

// Raises ExitCode to `code` when that is larger; codes that mean the line is
// to be released also drop CTS flow control.
void RaiseExitCode(Module& m, int16_t code);
// Shows message resource `id` in a box with `style`; the button that closed
// it, or 0 when the resource is missing.
int ShowMessageResource(Module& m, uint16_t id, unsigned style);

}  // namespace zv
