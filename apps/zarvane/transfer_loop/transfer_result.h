// How a transfer ended, as the program says it in its one result line.
#pragma once

#include <string>

namespace zarvane {

struct TransferResult {
    int code = 0;         // the program's exit status for the transfer
    int sent = -1;        // files sent, as the module counted them; -1 when it never said
    int received = -1;    // files received, the same
    int offered = 0;      // files named to send
    int announced = -1;   // files the remote announced; -1 when none was heard of
};

// "transfer complete: 2 files sent, 1 received (exit code 0)"; where files
// were left behind, "N of M" for the direction that left them.
std::string ResultLine(const TransferResult& result);

}  // namespace zarvane
