// State of the transfer driver: the host's current records, the result code
// and the counters that span the whole batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_records.h"
#include "platform/instance.h"
#include "platform/message_box.h"
#include "zarvane/driver_states.h"
#include "zarvane/entry_points.h"

namespace zv {

struct DriverRecord {
    plat::HINSTANCE instance = nullptr;   // stored at load; survives every reset
    bool startGuard = false;              // set while STARTDLL_XFER runs
    HostView host;                        // the records of the last entry call
    plat::HWND hostWindow = nullptr;      // the host window of the last entry call
    int16_t ExitCode = 0;                 // only ever raised through RaiseExitCode
    int16_t CancelCount = 0;              // latest run of CAN bytes; 4 with AbortRequest 1: local cancel
    uint16_t FilesSent = 0;               // files sent completely (a file in segments once, when whole)
    uint16_t FilesReceived = 0;           // files received completely (the same)
    uint16_t DirectoriesSent = 0;         // directory entries of trees sent (no file among FilesSent)
    uint16_t DirectoriesReceived = 0;     // directory entries of trees made or found here
    size_t CurrentOutgoing = 0;           // index into the outgoing list; past its end: none
    size_t unansweredFrom = SIZE_MAX;     // first of the files sent since the last answer (empty ones); none
    size_t resentBelow = 0;               // files before this one are being sent again
    std::string IdentificationText;       // "DLP ..." line of the error log and the status window
    uint16_t FileBufferSize = 0;          // bytes asked for the transfer files' buffers
    // Once the transfer has ended: what the final line and the counts line
    // before it say.
    std::optional<DllResult> result;
};

}  // namespace zv
