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

// "3", or "3 of 5" when fewer than `of` made it.
std::string Count(int done, int of) {
    std::string text = std::to_string(done);
    if (done < of) text += " of " + std::to_string(of);
    return text;
}

std::string Noun(int done, int of, const char* one, const char* many) {
    return Count(done, of) + (done == 1 && of <= 1 ? one : many);
}

// One direction: "2 files", "2 of 3 files", "4 files and 6 directories".
std::string Moved(int files, int filesOf, int directories, int directoriesOf) {
    std::string text = Noun(files, filesOf, " file", " files");
    if (directories > 0 || directoriesOf > 0)
        text += " and " + Noun(directories, directoriesOf, " directory", " directories");
    return text;
}

}  // namespace

std::string ResultLine(const TransferResult& result) {
    std::string line = ExitCodeText(result.code);
    if (result.sent >= 0 && result.received >= 0) {
        std::string sent = Moved(result.sent, result.offered, result.sentDirectories, result.offeredDirectories);
        // Received: the remote's entries that did not come are taken for
        // files, as most are; "files" is left out where no directory came,
        // as the sent part already says what is counted.
        const int announced = result.received + result.notReceived;
        std::string received = result.receivedDirectories > 0
                                   ? Moved(result.received, announced, result.receivedDirectories, 0)
                                   : Count(result.received, announced);
        line += ": " + sent + " sent, " + received + " received";
    }
    return line + " (exit code " + std::to_string(result.code) + ")";
}

bool LeftFilesBehind(const TransferResult& result) {
    if (result.code != 0 && result.code != 4) return false;
    if (result.sent < 0) return false;
    return result.sent < result.offered || result.sentDirectories < result.offeredDirectories ||
           result.notReceived > 0;
}

}  // namespace zarvane
