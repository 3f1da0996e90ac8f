/*
 * Turns the end of a transfer into one set of figures, taken from the module's own result call or
 * else parsed out of its last two messages.
 */
#include "transfer_loop/module_result.h"

#include <cstdlib>

#include "zarvane/status_texts.h"

namespace zarvane {

BatchCount CountsOfMessage(const std::string& message) {
    auto line = zv::ParseFinishedLine(message);
    if (!line) return BatchCount{-1, -1};
    return BatchCount{line->sent, line->received};
}

EntryCount EntriesOfMessage(const std::string& message) {
    auto line = zv::ParseCountsLine(message);
    if (!line) return EntryCount{};
    return EntryCount{line->sentDirectories, line->receivedDirectories, line->announced, line->taken};
}

int ExitCodeOfMessage(const std::string& message) {
    auto line = zv::ParseFinishedLine(message);
    return line ? line->exitCode : 1;
}

zv::DllResult ResultOfTransfer(const LoadedModule& module, const std::string& finalLine,
                               const std::string& countsLine) {
    zv::DllResult result;
    // Any answer but 1 drops what the call may have written and falls back to the texts.
    if (module.getResult && module.getResult(&result) == 1) return result;
    BatchCount files = CountsOfMessage(finalLine);
    EntryCount entries = EntriesOfMessage(countsLine);
    // Unreadable texts give 1, -1, -1 and four zeros: a failure with unknown file counts, not a
    // clean transfer of nothing.
    return zv::DllResult{ExitCodeOfMessage(finalLine), files.sent,     files.received,      entries.sentDirectories,
                         entries.receivedDirectories,  entries.announced, entries.taken};
}

}  // namespace zarvane
