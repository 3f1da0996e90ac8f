// What the module says a transfer ended with. A module that has
// GET_DLL_RESULT hands the figures over as they are; one without it says
// them only in its last two messages, and they are read from there.
#pragma once

#include <string>

#include "module_loading/module_loader.h"
#include "zarvane/entry_points.h"

namespace zarvane {

// The exit code in the module's final message ("... Exit code = N"); 1
// when it says none.
int ExitCodeOfMessage(const std::string& message);

// Files sent and received as the final message counts them
// ("(t:1 r:2)"); -1 each when it does not.
struct BatchCount {
    int sent = 0;
    int received = 0;
};
BatchCount CountsOfMessage(const std::string& message);

// The module's counts line before its final one ("Directories: t:6 r:0;
// entries announced: 3, taken: 3"); all 0 when it is not that line.
struct EntryCount {
    int sentDirectories = 0;
    int receivedDirectories = 0;
    int announced = 0;    // the remote's files, segments and directories
    int taken = 0;        // of those, taken whole here
};
EntryCount EntriesOfMessage(const std::string& message);

// The ended transfer's figures from GET_DLL_RESULT when the module has it
// and says the transfer ended; else as the final line and the counts line
// before it say them, read by the three above.
zv::DllResult ResultOfTransfer(const LoadedModule& module, const std::string& finalLine,
                               const std::string& countsLine);

}  // namespace zarvane
