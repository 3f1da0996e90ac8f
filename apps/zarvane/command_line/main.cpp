// zarvane: moves files both ways at once over serial lines, modems, ptys,
// TCP or a remote shell, with the Zarvane module doing the protocol.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line/demo.h"
#include "command_line/help_texts.h"
#include "command_line/setting_keys.h"
#include "transfer_loop/download_directory.h"
#include "transfer_loop/host.h"
#include "lines/line.h"
#include "transfer_loop/module_loader.h"
#include "transfer_loop/outgoing_files.h"
#include "transfer_loop/termination.h"
#include "command_line/settings_command.h"
#include "command_line/settings_dialog.h"
#include "term_mode/term_mode.h"
#include "transfer_loop/transfer_view.h"

namespace fs = std::filesystem;
using namespace zarvane;

namespace {

// What a TCP line is told without --rate: the fastest the option takes.
constexpr uint32_t kNetworkRate = 100000000;

std::string DefaultProfile() {
    // An empty or relative XDG_CONFIG_HOME counts as unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zarvane";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/zarvane";
    return ".zarvane";
}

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
        UnloadModule(module);
        return 3;
    }
    TransferResult result = RunTransfer(module, *line, options);
    UnloadModule(module);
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
    std::string warning = SharedDirectoryWarning(options.downloadDir);
    if (!warning.empty()) std::fprintf(stderr, "zarvane: %s\n", warning.c_str());
    return true;
}

// A check of a per-run choice: the values the settings key takes.
CLI::Validator TakenBy(const char* keyName) {
    const SettingKey* key = FindSettingKey(keyName);
    return CLI::Validator([key](std::string& value) { return SettingValueProblem(*key, value); }, "");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zarvane: file transfer both ways at once over serial lines, modems, ptys, TCP or ssh"};
    app.set_version_flag("--version", "zarvane 0.1 (module Zarvane 1.15)");
    app.require_subcommand(1);
    app.footer(ProgramFooter());
    std::string profile = DefaultProfile();
    std::string lineSpec;
    int lineFd = -1;
    std::string dir = ".";
    uint32_t rate = 115200;
    LineOptions lineOptions;
    std::vector<std::string> allowed;
    bool viewGif = false;
    std::string viewerCommand;
    app.add_option("--profile", profile,
                   "profile directory: the module link and its zarvane.INI (made 0700; refused when another user "
                   "owns it or others may write it)")
        ->capture_default_str();
    auto addRate = [&rate](CLI::App* command, const char* what) {
        command->add_option("--rate", rate, what)->check(CLI::Range(300u, 100000000u))->capture_default_str();
    };
    addRate(&app, "line speed in bits per second for time-outs and estimates, where the line is not a serial device "
                  "with its own speed (a tcp: or listen: line without --rate: 100000000)");
    size_t comBuffer = 16384;
    // At least what the module may queue before a new block, plus that
    // block's frame with every byte escaped (over 8 KiB for 4096 bytes).
    app.add_option("--com-buffer", comBuffer, "bytes the host queues for sending (10240 to 1048576)")
        ->check(CLI::Range(size_t{10240}, size_t{1} << 20))
        ->capture_default_str();
    bool quiet = false;
    app.add_flag("--quiet", quiet, "no progress lines, only messages and the result");
    bool plain = false;
    bool screen = false;
    auto* plainFlag = app.add_flag("--plain", plain,
                                   "plain lines on stderr, never the windows on the terminal (the default when "
                                   "stderr is no terminal, the line is stdio or fd:N, or the terminal is smaller "
                                   "than 80x24)");
    app.add_flag("--screen", screen, "the module's windows on the terminal (/dev/tty) even where --plain is the default")
        ->excludes(plainFlag);

    bool resume = false;
    bool overwrite = false;
    bool hidden = false;
    bool stream = false;
    bool minimal = false;
    bool noExtensions = false;
    std::string blockSize;
    std::string ackWindow;
    auto addTransferOptions = [&](CLI::App* command) {
        auto* line = command->add_option("--line", lineSpec, std::string("the line: ") + kLineForms);
        auto* fd = command->add_option("--line-fd", lineFd, "the line is inherited descriptor N (as fd:N)");
        line->excludes(fd);
        command->add_flag("--rtscts", lineOptions.rtsCts, "serial devices: RTS/CTS hardware flow control");
        command->add_flag("--local", lineOptions.local,
                          "serial devices: a direct cable, do not watch carrier (DCD)");
        command->add_option("--allow", allowed,
                            "listening lines: let in only a caller from ADDRESS[/BITS] (IPv4 or IPv6, repeatable); "
                            "others are closed before a byte is spoken and the line waits on; refused at the start when no "
                            "caller it lets in could reach the address listened on")
            ->allow_extra_args(false);
        command->add_option("--dir", dir,
                            "download directory for incoming files (term: without --dir, the user's download "
                            "directory, after asking)")
            ->capture_default_str();
        command->add_flag("--view-gif", viewGif,
                          "keep each incoming GIF picture as NAME.view.gif beside the download as it arrives, and "
                          "report its size; with the windows on the terminal, also draw it beside or below the status "
                          "window (in its compact form where only that leaves room) as it arrives and keep it there after the transfer until a key is pressed");
        command->add_option("--viewer", viewerCommand,
                            "with --view-gif: run CMD with each picture's path (split at spaces, no shell); one at a "
                            "time, at most three per transfer");
        const char* choices = "Choices for this run (the profile's INI is left as it is)";
        command->add_flag("--resume", resume,
                          "crash recovery: an incoming file already here, whole or in part, resumes from the first "
                          "block that differs, and a file cut short is kept")
            ->group(choices);
        command->add_flag("--overwrite", overwrite, "an incoming file may replace one of the same name")
            ->group(choices);
        command->add_flag("--hidden", hidden,
                          "directory trees: names beginning with a dot are sent, and taken from the remote")
            ->group(choices);
        command->add_option("--block-size", blockSize, "bytes a block: 256, 1024, 2048 or 4096")
            ->type_name("BYTES")
            ->check(TakenBy("BlockSize"))
            ->group(choices);
        auto* window = command->add_option("--window", ackWindow,
                                           "blocks sent before one is acknowledged: 0 to 1000 (0 or 8: the default window of 8, "
                                           "which grows to fill a line with a long round trip, and on a line of 256000 bps or more starts with "
                                           "up to 1000 blocks in flight; any other window is kept)")
                           ->type_name("BLOCKS")
                           ->check(TakenBy("AckWindow"))
                           ->group(choices);
        command->add_flag("--stream", stream, "full streaming: blocks are not acknowledged (for error-free lines)")
            ->excludes(window)
            ->group(choices);
        command->add_flag("--minimal", minimal, "minimal blocks: fewer escapes and shorter block headers")
            ->group(choices);
        command->add_flag("--no-extensions", noExtensions,
                          "announce nothing beyond the plain protocol: DOS names only, CRC over the payload only, "
                          "empty files unanswered (for a remote that misbehaves on the announcement)")
            ->group(choices);
    };
    auto* send = app.add_subcommand("send", "send FILEs (names or quoted wildcard patterns, from any directories; "
                                            "'*.*' is every file, with or without a dot; a name sends that very "
                                            "file, never a case variant beside it) and receive whatever the "
                                            "remote sends");
    std::vector<std::string> files;
    send->add_option("files", files, "files to send")->required();
    bool recursive = false;
    send->add_flag("-r,--recursive", recursive,
                   "a directory named is sent as a tree (its files and directories, empty ones and modes "
                   "included) into a directory of its name at the remote; needs a remote Zarvane that takes "
                   "trees; what it leaves out (hidden names without --hidden, links, special files) is counted "
                   "in one line");
    addTransferOptions(send);
    auto* receive = app.add_subcommand("receive", "receive whatever the remote sends");
    addTransferOptions(receive);

    auto* term = app.add_subcommand("term", "a terminal on the line: keys to the line, line bytes to the screen; a "
                                            "remote that starts sending starts a receive (into --dir; without "
                                            "--dir, after asking, into the download directory), Ctrl-A s sends "
                                            "files");
    addTransferOptions(term);
    send->footer(TransferFooter(false));
    receive->footer(TransferFooter(false));
    term->footer(TransferFooter(true));

    auto* demo = app.add_subcommand("demo", "two peers exchange sample files both ways at once over a simulated "
                                            "line at --rate, in a new private directory under $TMPDIR");
    addRate(demo, "the simulated line's speed in bits per second");
    demo->footer(DemoFooter());

    auto* settings = app.add_subcommand("settings", "edit the profile's settings in a dialog on the terminal, show "
                                                    "them (no terminal, or --plain; control characters written "
                                                    "out as \\xHH), or set KEY=VALUE ones");
    std::vector<std::string> assignments;
    settings->add_option("--set", assignments, "KEY=VALUE, any of the keys shown (in any case)")->expected(1, -1);
    settings->footer(SettingsFooter());

    // The general options may come before or after the subcommand.
    for (CLI::App* command : app.get_subcommands({})) command->fallthrough();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11's own codes (105 and up) mean nothing to a script: every
        // usage error is status 3, as the help says.
        std::string problem = e.what();
        std::vector<std::string> left = app.remaining();
        // Without a subcommand CLI11 only says one is required: name the
        // word that stood where it was expected.
        const char* commands = "(send, receive, term, demo or settings)";
        if (app.get_subcommands().empty() && !left.empty()) {
            bool option = left.front().rfind("-", 0) == 0;
            problem = (option ? "unknown option '" : "unknown subcommand '") + left.front() + "'" +
                      (option ? "" : std::string(" ") + commands);
        } else if (app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&e)) {
            problem = std::string("name a subcommand ") + commands;
        } else if (*send && files.empty() && dynamic_cast<const CLI::RequiredError*>(&e)) {
            problem = "send: name at least one FILE to send";
        }
        std::fprintf(stderr, "zarvane: %s\nRun 'zarvane --help' for the usage.\n", problem.c_str());
        return 3;
    }
    // A file-size limit shows as a write error the module reports ("Disk
    // write failure!") rather than killing the transfer.
    signal(SIGXFSZ, SIG_IGN);

    if (*demo) return RunDemo(rate);
    if (*settings) {
        if (assignments.empty() && SettingsDialogWanted(plain, screen)) return SettingsDialog(profile);
        return SettingsCommand(profile, assignments);
    }
    if (lineFd >= 0) lineSpec = "fd:" + std::to_string(lineFd);
    if (lineSpec.empty()) {
        std::fprintf(stderr, "zarvane: say which line: --line SPEC or --line-fd N (see --help)\n");
        return 3;
    }
    for (const std::string& text : allowed) {
        std::string error;
        auto network = ParsePeerNetwork(text, error);
        if (!network) {
            std::fprintf(stderr, "zarvane: %s\n", error.c_str());
            return 3;
        }
        lineOptions.listen.allow.push_back(*network);
    }
    lineOptions.listen.note = [](const std::string& text) { std::fprintf(stderr, "zarvane: %s\n", text.c_str()); };
    TransferOptions options;
    options.bitsPerSecond = rate;
    // A TCP line carries what the network can: told 115200 it would be held
    // to a modem's pace (input gathered at that speed, the window started at
    // eight blocks). Without --rate it is told the fastest rate.
    bool rateGiven = app.count("--rate") > 0;
    for (CLI::App* command : app.get_subcommands()) {
        const CLI::Option* given = command->get_option_no_throw("--rate");
        rateGiven = rateGiven || (given != nullptr && given->count() > 0);
    }
    std::string specError;
    auto spec = ParseLineSpec(lineSpec, specError);
    if (!rateGiven && spec && !spec->telnet &&
        (spec->kind == LineSpec::Kind::Connect || spec->kind == LineSpec::Kind::Listen)) {
        options.bitsPerSecond = kNetworkRate;
    }
    options.comBuffer = comBuffer;
    options.progress = !quiet;
    // Under another terminal program (stdio, fd:N) the screen is that
    // program's; elsewhere a terminal large enough shows the windows.
    bool lineIsOurs = lineSpec != "stdio" && lineSpec.rfind("fd:", 0) != 0;
    options.screen = screen || (!plain && !quiet && lineIsOurs && isatty(STDERR_FILENO) && TerminalFitsStatusWindow());
    options.viewGif = viewGif || !viewerCommand.empty();
    options.viewerCommand = viewerCommand;
    // Checked as they were parsed; handed to the module as this run's
    // settings over the profile's (CrashRecovery also keeps partial files
    // and lets them be reopened, as the module sets at a transfer start).
    if (resume) options.runChoices.push_back({"CrashRecovery", "1"});
    if (overwrite) options.runChoices.push_back({"AllowOverwrite", "1"});
    if (hidden) options.runChoices.push_back({"HiddenFiles", "1"});
    if (!blockSize.empty()) options.runChoices.push_back({"BlockSize", blockSize});
    if (!ackWindow.empty()) {
        options.runChoices.push_back({"AckWindow", ackWindow});
        options.runChoices.push_back({"DisableAck", "0"});
    }
    if (stream) options.runChoices.push_back({"DisableAck", "1"});
    if (minimal) options.runChoices.push_back({"MinimalBlocks", "1"});
    if (noExtensions) options.runChoices.push_back({"Extensions", "0"});
    // A line with no modem rate is named in the module's logs instead of
    // the nominal rate its time-outs are planned with.
    if (spec) {
        int fd = spec->kind == LineSpec::Kind::Descriptor ? spec->fd : STDIN_FILENO;
        if (auto name = RatelessLineName(*spec, isatty(fd) == 1)) options.runChoices.push_back({"LineName", *name});
    }
    // In term mode a remote may start a transfer at any moment: without
    // --dir it goes to the user's download directory, never to whatever
    // directory the session was started in.
    const bool termWithoutDir = *term && term->count("--dir") == 0;
    if (!termWithoutDir && !UseDownloadDirectory(dir, options)) return 3;
    // From here on SIGTERM and SIGHUP end the program as a cancel would.
    WatchTermination();
    if (*term) {
        TermOptions termOptions{profile, lineSpec, lineOptions, options, TermOptions::Screen::Auto};
        termOptions.askBeforeReceiving = termWithoutDir;
        if (screen) termOptions.screen = TermOptions::Screen::Always;
        if (plain || quiet) termOptions.screen = TermOptions::Screen::Never;
        return RunTerm(termOptions);
    }
    OutgoingFiles outgoing;
    if (*send) {
        std::string error;
        if (!outgoing.Prepare(files, error, recursive, hidden)) {
            std::fprintf(stderr, "zarvane: %s\n", error.c_str());
            return 3;
        }
        std::string leftOut = outgoing.LeftOut();
        if (!leftOut.empty()) std::fprintf(stderr, "zarvane: %s\n", leftOut.c_str());
        options.names = outgoing.names();
        options.offeredDirectories = outgoing.directories();
        options.send = true;
    }
    return RunOneSide(profile, lineSpec, lineOptions, options);
}
