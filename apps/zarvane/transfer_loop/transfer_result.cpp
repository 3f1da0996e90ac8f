/*
 * Puts a transfer's outcome into one line: the meaning of its code, the file counts where they are
 * known, and the code itself.
 */
#include "transfer_loop/transfer_result.h"

namespace zarvane {

namespace {

const char* ExitCodeText(int code) {
    switch (code) {
        case 0: return "transfer complete";
        case 1: return "cancelled here";
        case 2: return "cancelled by the remote";
        case 4: return "no file was sent or received";
        case 5: return "the remote did not answer";
        case 6: return "some files were skipped or refused";
        case 10: return "the line was lost";
        case 11: return "the line was held by CTS";
        case 13: return "too many errors in a row";
        default: return "failed";
    }
}

}  // namespace

std::string ResultLine(const TransferResult& result) {
    std::string line = ExitCodeText(result.code);
    // A negative value in either count leaves both out.
    if (result.sent >= 0 && result.received >= 0) {
        std::string sent = std::to_string(result.sent);
        // The total appears only when it was not reached: 2 sent of 5 offered gives "2 of 5", 5 of
        // 5 just "5".
        if (result.sent < result.offered) sent += " of " + std::to_string(result.offered);
        std::string received = std::to_string(result.received);
        if (result.received < result.announced) received += " of " + std::to_string(result.announced);
        // The singular is for a bare "1"; "1 of 3" is longer than one character and takes "files".
        bool one = result.sent == 1 && sent.size() == 1;
        line += ": " + sent + (one ? " file sent, " : " files sent, ") + received + " received";
    }
    return line + " (exit code " + std::to_string(result.code) + ")";
}

}  // namespace zarvane
