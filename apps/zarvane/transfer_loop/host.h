// The host the module runs in: its two records, its service table on a
// real line, and the loop that drives a transfer to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lines/line.h"
#include "module_loading/module_loader.h"
#include "transfer_loop/module_result.h"
#include "transfer_loop/transfer_result.h"

namespace zarvane {

struct TransferOptions {
    std::string downloadDir;             // where incoming files go
    std::string uploadDir;               // put before each outgoing name
    std::vector<std::string> names;      // outgoing names (may hold wildcards)
    size_t offeredDirectories = 0;       // of those, the directories of trees
    bool send = false;
    uint32_t bitsPerSecond = 115200;     // the port state's rate, unless the device has its own
    bool rateUnsaid = false;             // bitsPerSecond is kUnsaidLineRate: nobody said the rate
    bool progress = true;                // plain progress lines on stderr
    bool screen = false;                 // the module's windows on the terminal
    size_t comBuffer = 16384;            // the host's transmit queue, bytes
    bool viewGif = false;                // incoming GIF pictures go to the viewer
    std::string viewerCommand;           // run with each viewed picture's path
    std::vector<plat::ProfileEntry> runChoices;  // settings for this run only, over the profile's
};

// Runs one transfer on `line`: the exit status (0 clean) and the files
// moved. The module's own final line is not shown: the caller says the
// result once, with ResultLine.
TransferResult RunTransfer(LoadedModule& module, Line& line, const TransferOptions& options);

// The program's own exit code for a transfer the module ended cleanly, or
// with nothing moved, but with files left behind (skipped, refused, not
// written).
inline constexpr int kSomeFilesLeft = 6;

}  // namespace zarvane
