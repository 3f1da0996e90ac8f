#include "command_line/invocation.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "command_line/help_texts.h"
#include "command_line/setting_keys.h"
#include "command_line/settings_dialog.h"
#include "lines/allowed_peers.h"
#include "lines/line_spec.h"
#include "lines/serial_device.h"
#include "views/transfer_view.h"
#include "zarvane/version.h"

namespace zarvane {

namespace {

std::string DefaultProfile() {
    // An empty or relative XDG_CONFIG_HOME counts as unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zarvane";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/zarvane";
    return ".zarvane";
}

// A check of a per-run choice: the values the settings key takes.
CLI::Validator TakenBy(const zv::SettingsKey& key) {
    return CLI::Validator([&key](std::string& value) { return SettingValueProblem(key, value); }, "");
}

// What the options are parsed into, before they become an invocation.
struct Given {
    std::string profile = DefaultProfile();
    std::string lineSpec;
    int lineFd = -1;
    std::string dir = ".";
    uint32_t rate = kModemLineRate;
    LineOptions lineOptions;
    std::vector<std::string> allowed;
    bool viewGif = false;
    std::string viewerCommand;
    size_t comBuffer = 16384;
    bool quiet = false;
    bool plain = false;
    bool screen = false;
    bool resume = false;
    bool overwrite = false;
    bool hidden = false;
    bool stream = false;
    bool minimal = false;
    bool noExtensions = false;
    std::string blockSize;
    std::string ackWindow;
    std::vector<std::string> files;
    bool recursive = false;
    std::vector<std::string> assignments;
};

CLI::Option* AddRate(CLI::App* command, Given& given, const char* what) {
    return command->add_option("--rate", given.rate, what)->check(CLI::Range(300u, kUnsaidLineRate));
}

// The options of the program itself, before or after the subcommand.
void AddGeneralOptions(CLI::App& app, Given& given) {
    app.add_option("--profile", given.profile,
                   "profile directory: the module link and its zarvane.INI (made 0700; refused when another user "
                   "owns it or others may write it)")
        ->capture_default_str();
    // Without --rate each kind of line gets its own speed, not one default.
    AddRate(&app, given,
            "line speed in bits per second for time-outs, estimates and input gathering, where the line is not a "
            "serial device with its own speed; without it: the speed of a terminal on stdio or fd:N (the port "
            "picocom, minicom or tio hand over), 115200 for telnet: and telnet-listen:, and 100000000 (fast: the "
            "window follows the acknowledgements, the gathering the speed the bytes come at) for tcp:, listen:, "
            "exec: and a pipe or socket on stdio or fd:N");
    // At least what the module may queue before a new block, plus that
    // block's frame with every byte escaped (over 8 KiB for 4096 bytes).
    app.add_option("--com-buffer", given.comBuffer, "bytes the host queues for sending (10240 to 1048576)")
        ->check(CLI::Range(size_t{10240}, size_t{1} << 20))
        ->capture_default_str();
    app.add_flag("--quiet", given.quiet, "no progress lines, only messages and the result");
    auto* plainFlag = app.add_flag("--plain", given.plain,
                                   "plain lines on stderr, never the windows on the terminal (the default when "
                                   "stderr is no terminal, the line is stdio or fd:N, or the terminal is smaller "
                                   "than 80x24)");
    app.add_flag("--screen", given.screen, "the module's windows on the terminal (/dev/tty) even where --plain is the default")
        ->excludes(plainFlag);
}

// The options of send, receive and term.
void AddTransferOptions(CLI::App* command, Given& given) {
    auto* line = command->add_option("--line", given.lineSpec, std::string("the line: ") + kLineForms);
    auto* fd = command->add_option("--line-fd", given.lineFd, "the line is inherited descriptor N (as fd:N)");
    line->excludes(fd);
    command->add_flag("--rtscts", given.lineOptions.rtsCts, "serial devices: RTS/CTS hardware flow control");
    command->add_flag("--local", given.lineOptions.local,
                      "serial devices: a direct cable, do not watch carrier (DCD)");
    command->add_option("--allow", given.allowed,
                        "listening lines: let in only a caller from ADDRESS[/BITS] (IPv4 or IPv6, repeatable); "
                        "others are closed before a byte is spoken and the line waits on; refused at the start when no "
                        "caller it lets in could reach the address listened on")
        ->allow_extra_args(false);
    command->add_option("--dir", given.dir,
                        "download directory for incoming files (term: without --dir, the user's download "
                        "directory, after asking)")
        ->capture_default_str();
    command->add_flag("--view-gif", given.viewGif,
                      "keep each incoming GIF picture as NAME.view.gif beside the download as it arrives, and "
                      "report its size; with the windows on the terminal, also draw it beside or below the status "
                      "window (in its compact form where only that leaves room) as it arrives and keep it there after the transfer until a key is pressed");
    command->add_option("--viewer", given.viewerCommand,
                        "with --view-gif: run CMD with each picture's path (split at spaces, no shell); one at a "
                        "time, at most three per transfer");
    const char* choices = "Choices for this run (the profile's INI is left as it is)";
    command->add_flag("--resume", given.resume,
                      "crash recovery: an incoming file already here, whole or in part, resumes from the first "
                      "block that differs, and a file cut short is kept")
        ->group(choices);
    command->add_flag("--overwrite", given.overwrite, "an incoming file may replace one of the same name")
        ->group(choices);
    command->add_flag("--hidden", given.hidden,
                      "directory trees: names beginning with a dot are sent, and taken from the remote")
        ->group(choices);
    command->add_option("--block-size", given.blockSize, "bytes a block: 256, 1024, 2048 or 4096")
        ->type_name("BYTES")
        ->check(TakenBy(zv::SettingsKeyNamed("BlockSize")))
        ->group(choices);
    auto* window = command->add_option("--window", given.ackWindow,
                                       "blocks sent before one is acknowledged: 0 to 1000 (0 or 8: the default window of 8, "
                                       "which grows to fill a line with a long round trip, and on a line of 256000 bps or more starts with "
                                       "up to 1000 blocks in flight; any other window is kept)")
                       ->type_name("BLOCKS")
                       ->check(TakenBy(zv::SettingsKeyNamed("AckWindow")))
                       ->group(choices);
    command->add_flag("--stream", given.stream, "full streaming: blocks are not acknowledged (for error-free lines)")
        ->excludes(window)
        ->group(choices);
    command->add_flag("--minimal", given.minimal, "minimal blocks: fewer escapes and shorter block headers")
        ->group(choices);
    command->add_flag("--no-extensions", given.noExtensions,
                      "announce nothing beyond the plain protocol: DOS names only, CRC over the payload only, "
                      "empty files unanswered, an ACK for every block, the agreed block size throughout (for a "
                      "remote that misbehaves on the announcement)")
        ->group(choices);
}

// CLI11's own codes (105 and up) mean nothing to a script: every usage
// error is status 3, as the help says.
int UsageError(const CLI::App& app, const CLI::ParseError& e, bool sendWithoutFiles) {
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
    } else if (sendWithoutFiles && dynamic_cast<const CLI::RequiredError*>(&e)) {
        problem = "send: name at least one FILE to send";
    }
    std::fprintf(stderr, "zarvane: %s\nRun 'zarvane --help' for the usage.\n", problem.c_str());
    return 3;
}

// Whether --rate was given, before or after the subcommand.
bool RateGiven(const CLI::App& app) {
    bool rateGiven = app.count("--rate") > 0;
    for (const CLI::App* command : app.get_subcommands()) {
        const CLI::Option* given = command->get_option_no_throw("--rate");
        rateGiven = rateGiven || (given != nullptr && given->count() > 0);
    }
    return rateGiven;
}

// A settings key's name, checked while compiling.
consteval const char* KeyName(std::string_view name) { return zv::SettingsKeyNamed(name).name; }

// Checked as they were parsed; handed to the module as this run's
// settings over the profile's (CrashRecovery also keeps partial files
// and lets them be reopened, as the module sets at a transfer start).
std::vector<plat::ProfileEntry> RunChoices(const Given& given) {
    std::vector<plat::ProfileEntry> runChoices;
    if (given.resume) runChoices.push_back({KeyName("CrashRecovery"), "1"});
    if (given.overwrite) runChoices.push_back({KeyName("AllowOverwrite"), "1"});
    if (given.hidden) runChoices.push_back({KeyName("HiddenFiles"), "1"});
    if (!given.blockSize.empty()) runChoices.push_back({KeyName("BlockSize"), given.blockSize});
    if (!given.ackWindow.empty()) {
        runChoices.push_back({KeyName("AckWindow"), given.ackWindow});
        runChoices.push_back({KeyName("DisableAck"), "0"});
    }
    if (given.stream) runChoices.push_back({KeyName("DisableAck"), "1"});
    if (given.minimal) runChoices.push_back({KeyName("MinimalBlocks"), "1"});
    if (given.noExtensions) runChoices.push_back({KeyName("Extensions"), "0"});
    return runChoices;
}

// The line and the transfer of send, receive and term; a status of 3
// after saying what is wrong.
std::optional<int> TakeLineCommand(const CLI::App& app, Given& given, Invocation& invocation) {
    if (given.lineFd >= 0) given.lineSpec = "fd:" + std::to_string(given.lineFd);
    if (given.lineSpec.empty()) {
        std::fprintf(stderr, "zarvane: say which line: --line SPEC or --line-fd N (see --help)\n");
        return 3;
    }
    for (const std::string& text : given.allowed) {
        std::string error;
        auto network = ParsePeerNetwork(text, error);
        if (!network) {
            std::fprintf(stderr, "zarvane: %s\n", error.c_str());
            return 3;
        }
        given.lineOptions.listen.allow.push_back(*network);
    }
    given.lineOptions.listen.note = [](const std::string& text) { std::fprintf(stderr, "zarvane: %s\n", text.c_str()); };
    TransferOptions& options = invocation.transfer;
    // A pipe, a socket or a command's pipes carry what they can: told a
    // modem's rate they would be held to its pace (input gathered at that
    // speed, the window started at eight blocks); told nothing, their
    // input is gathered at the speed it is measured to come at. A terminal on stdio or
    // fd:N is the serial port a terminal program hands over, at the speed
    // it was set to.
    std::string specError;
    auto spec = ParseLineSpec(given.lineSpec, specError);
    uint32_t terminalRate = 0;
    if (spec && (spec->kind == LineSpec::Kind::Stdio || spec->kind == LineSpec::Kind::Descriptor))
        terminalRate = DeviceRate(spec->kind == LineSpec::Kind::Descriptor ? spec->fd : STDIN_FILENO);
    std::optional<uint32_t> givenRate;
    if (RateGiven(app)) givenRate = given.rate;
    options.bitsPerSecond = spec ? LineRate(*spec, givenRate, terminalRate) : given.rate;
    options.rateUnsaid = spec && !givenRate && options.bitsPerSecond == kUnsaidLineRate;
    options.comBuffer = given.comBuffer;
    options.progress = !given.quiet;
    // Under another terminal program (stdio, fd:N) the screen is that
    // program's; elsewhere a terminal large enough shows the windows.
    bool lineIsOurs = given.lineSpec != "stdio" && given.lineSpec.rfind("fd:", 0) != 0;
    options.screen = given.screen ||
                     (!given.plain && !given.quiet && lineIsOurs && isatty(STDERR_FILENO) && TerminalFitsStatusWindow());
    options.viewGif = given.viewGif || !given.viewerCommand.empty();
    options.viewerCommand = given.viewerCommand;
    options.runChoices = RunChoices(given);
    // A line with no modem rate is named in the module's logs instead of
    // the nominal rate its time-outs are planned with.
    if (spec) {
        if (auto name = RatelessLineName(*spec, terminalRate != 0)) {
            options.runChoices.push_back({KeyName("LineName"), *name});
        }
    }
    invocation.lineSpec = given.lineSpec;
    invocation.lineOptions = given.lineOptions;
    invocation.downloadDir = given.dir;
    if (given.screen) invocation.termScreen = TermOptions::Screen::Always;
    if (given.plain || given.quiet) invocation.termScreen = TermOptions::Screen::Never;
    invocation.files = given.files;
    invocation.recursive = given.recursive;
    invocation.hidden = given.hidden;
    return std::nullopt;
}

}  // namespace

std::optional<int> ParseInvocation(int argc, char** argv, Invocation& invocation) {
    CLI::App app{"zarvane: file transfer both ways at once over serial lines, modems, ptys, TCP or ssh"};
    app.set_version_flag("--version", "zarvane 0.1 (module " ZV_VERSION_NAME ")");
    app.require_subcommand(1);
    app.footer(ProgramFooter());
    Given given;
    AddGeneralOptions(app, given);

    auto* send = app.add_subcommand("send", "send FILEs (names or quoted wildcard patterns, from any directories; "
                                            "'*.*' is every file, with or without a dot; a name sends that very "
                                            "file, never a case variant beside it) and receive whatever the "
                                            "remote sends");
    send->add_option("files", given.files, "files to send")->required();
    send->add_flag("-r,--recursive", given.recursive,
                   "a directory named is sent as a tree (its files and directories, empty ones and modes "
                   "included) into a directory of its name at the remote; needs a remote Zarvane that takes "
                   "trees; what it leaves out (hidden names without --hidden, links, special files) is counted "
                   "in one line");
    AddTransferOptions(send, given);
    auto* receive = app.add_subcommand("receive", "receive whatever the remote sends");
    AddTransferOptions(receive, given);

    auto* term = app.add_subcommand("term", "a terminal on the line: keys to the line, line bytes to the screen; a "
                                            "remote that starts sending starts a receive (into --dir; without "
                                            "--dir, after asking, into the download directory), Ctrl-A s sends "
                                            "files");
    AddTransferOptions(term, given);
    send->footer(TransferFooter(false));
    receive->footer(TransferFooter(false));
    term->footer(TransferFooter(true));

    auto* demo = app.add_subcommand("demo", "two peers exchange sample files both ways at once over a simulated "
                                            "line at --rate, in a new private directory under $TMPDIR");
    AddRate(demo, given, "the simulated line's speed in bits per second")->capture_default_str();
    demo->footer(DemoFooter());

    auto* settings = app.add_subcommand("settings", "edit the profile's settings in a dialog on the terminal, show "
                                                    "them (no terminal, or --plain; control characters written "
                                                    "out as \\xHH), or set KEY=VALUE ones");
    settings->add_option("--set", given.assignments, "KEY=VALUE, any of the keys shown (in any case)")->expected(1, -1);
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
        return UsageError(app, e, *send && given.files.empty());
    }

    using Command = Invocation::Command;
    invocation.profile = given.profile;
    invocation.rate = given.rate;
    if (*demo) {
        invocation.command = Command::Demo;
        return std::nullopt;
    }
    if (*settings) {
        invocation.command = Command::Settings;
        invocation.assignments = given.assignments;
        invocation.settingsDialog = given.assignments.empty() && SettingsDialogWanted(given.plain, given.screen);
        return std::nullopt;
    }
    invocation.command = *send ? Command::Send : *term ? Command::Term : Command::Receive;
    // In term mode a remote may start a transfer at any moment: without
    // --dir it goes to the user's download directory, never to whatever
    // directory the session was started in.
    invocation.termWithoutDir = *term && term->count("--dir") == 0;
    return TakeLineCommand(app, given, invocation);
}

}  // namespace zarvane
