// How a transfer ended, as the program says it in its one result line.
#pragma once

#include <string>

namespace zarvane {

struct TransferResult {
    int code = 0;                  // the program's exit status for the transfer
    int sent = -1;                 // files sent, as the module counted them; -1 when it never said
    int received = -1;             // files received, the same
    int sentDirectories = 0;       // directories of trees sent
    int receivedDirectories = 0;   // directories of trees made or found here
    int offered = 0;               // files named to send
    int offeredDirectories = 0;    // directories of trees named to send
    int notReceived = 0;           // entries the remote announced that were not taken here
};

// "transfer complete: 2 files sent, 1 received (exit code 0)"; with trees
// "4 files and 6 directories sent"; where files were left behind, "N of M"
// for the direction that left them.
std::string ResultLine(const TransferResult& result);

// The module ended cleanly, or with nothing moved, yet left behind files
// offered or announced: that is no complete transfer.
bool LeftFilesBehind(const TransferResult& result);

}  // namespace zarvane
