// zarvane: moves files both ways at once over serial lines, modems, ptys,
// TCP or a remote shell, with the Zarvane module doing the protocol.

#include <csignal>
#include <cstdio>
#include <string>

#include "command_line/demo.h"
#include "command_line/invocation.h"
#include "command_line/settings_command.h"
#include "command_line/settings_dialog.h"
#include "files/download_directory.h"
#include "files/outgoing_files.h"
#include "lines/line.h"
#include "module_loading/module_loader.h"
#include "term_mode/term_mode.h"
#include "transfer_loop/host.h"
#include "transfer_loop/termination.h"

using namespace zarvane;

namespace {

int RunOneSide(const std::string& profile, const std::string& lineSpec, const LineOptions& lineOptions,
               const TransferOptions& options) {
    LoadedModule module;
    std::string error;
    if (!LoadModule(profile, module, error, options.runChoices)) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    auto line = Line::Open(lineSpec, lineOptions, error);
    if (!line) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    TransferResult result = RunTransfer(module, *line, options);
    module.Unload();
    std::fprintf(stderr, "zarvane: %s\n", ResultLine(result).c_str());
    return result.code;
}

// The download directory must exist and take new files; a shared one is
// worth a warning before the transfer.
bool UseDownloadDirectory(const std::string& dir, TransferOptions& options) {
    std::string error;
    if (!CheckDownloadDirectory(dir, options.downloadDir, error)) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return false;
    }
    // A shared directory only earns a message; the function still returns true. The question is
    // put about options.downloadDir, the value the transfer will use, rather than the dir that was
    // typed.
    std::string warning = SharedDirectoryWarning(options.downloadDir);
    if (!warning.empty()) std::fprintf(stderr, "zarvane: %s\n", warning.c_str());
    return true;
}

// send, receive and term: the download directory, then the session or
// the one transfer.
int RunOnTheLine(Invocation& call) {
    TransferOptions& options = call.transfer;
    if (!call.termWithoutDir && !UseDownloadDirectory(call.downloadDir, options)) return 3;
    // From here on SIGTERM and SIGHUP end the program as a cancel would.
    WatchTermination();
    if (call.command == Invocation::Command::Term) {
        TermOptions termOptions{call.profile, call.lineSpec, call.lineOptions, options, call.termScreen};
        termOptions.askBeforeReceiving = call.termWithoutDir;
        return RunTerm(termOptions);
    }
    OutgoingFiles outgoing;
    if (call.command == Invocation::Command::Send) {
        std::string error;
        if (!outgoing.Prepare(call.files, error, call.recursive, call.hidden)) {
            std::fprintf(stderr, "zarvane: %s\n", error.c_str());
            return 3;
        }
        std::string leftOut = outgoing.LeftOut();
        if (!leftOut.empty()) std::fprintf(stderr, "zarvane: %s\n", leftOut.c_str());
        options.names = outgoing.names();
        options.offeredDirectories = outgoing.directories();
        options.send = true;
    }
    return RunOneSide(call.profile, call.lineSpec, call.lineOptions, options);
}

}  // namespace

int main(int argc, char** argv) {
    Invocation call;
    if (std::optional<int> status = ParseInvocation(argc, argv, call)) return *status;
    // A file-size limit shows as a write error the module reports ("Disk
    // write failure!") rather than killing the transfer.
    signal(SIGXFSZ, SIG_IGN);
    switch (call.command) {
    case Invocation::Command::Demo: return RunDemo(call.rate);
    case Invocation::Command::Settings:
        return call.settingsDialog ? SettingsDialog(call.profile) : SettingsCommand(call.profile, call.assignments);
    case Invocation::Command::Send:
    case Invocation::Command::Receive:
    case Invocation::Command::Term: break;
    }
    return RunOnTheLine(call);
}
