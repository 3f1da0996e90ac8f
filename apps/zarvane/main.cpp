// zarvane: moves files both ways at once over serial lines, modems, ptys,
// TCP or a remote shell, with the Zarvane module doing the protocol.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "line.h"
#include "module_loader.h"
#include "outgoing_files.h"
#include "settings_command.h"

namespace fs = std::filesystem;
using namespace zarvane;

namespace {

// Code 3 has no case because setup failures print their own message; it and any unlisted code read
// as "failed". The help footer in main repeats these codes, so the two lists change together.
const char* ExitCodeText(int code) {
    switch (code) {
        case 0: return "transfer complete";
        case 1: return "cancelled here";
        case 2: return "cancelled by the remote";
        case 4: return "no file was sent or received";
        case 5: return "the remote did not answer";
        case 10: return "the line was lost";
        case 11: return "the line was held by CTS";
        case 13: return "too many errors in a row";
        default: return "failed";
    }
}

// The last fallback is relative, so without a usable XDG_CONFIG_HOME or HOME the profile depends
// on the current directory.
std::string DefaultProfile() {
    // An empty or relative XDG_CONFIG_HOME counts as unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zarvane";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/zarvane";
    return ".zarvane";
}

// Returns 3 when the module or the line cannot be had, otherwise the code of RunTransfer, which
// main passes on as the exit status. Once the module is loaded, every way out unloads it.
int RunOneSide(const std::string& profile, const std::string& lineSpec, const LineOptions& lineOptions,
               const TransferOptions& options) {
    LoadedModule module;
    std::string error;
    if (!LoadModule(profile, module, error)) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    auto line = Line::Open(lineSpec, lineOptions, error);
    if (!line) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        UnloadModule(module);
        return 3;
    }
    int code = RunTransfer(module, *line, options);
    UnloadModule(module);
    std::fprintf(stderr, "zarvane: %s (exit code %d)\n", ExitCodeText(code), code);
    return code;
}

// Fills in options.downloadDir only on success, as an absolute path, so it no longer depends on
// the current directory.
bool CheckDownloadDirectory(const std::string& dir, TransferOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "zarvane: download directory '%s' does not exist\n", dir.c_str());
        return false;
    }
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    // Trying is the only sure test: permissions, a read-only mount and
    // root's rights all have their say.
    std::string probe = (path / ".zarvane-write-test-XXXXXX").string();
    // mkstemp writes the name it chose over the XXXXXX in the string itself, so probe holds the
    // real name for the unlink.
    int fd = mkstemp(probe.data());
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
    }
    if (fd < 0) {
        std::fprintf(stderr, "zarvane: download directory '%s' is not writable\n", dir.c_str());
        return false;
    }
    options.downloadDir = path.string();
    // Normalizing keeps a trailing slash: "." in /home/u becomes "/home/u/" and is cut to
    // "/home/u". The size test keeps the root directory "/" from becoming empty.
    if (options.downloadDir.size() > 1 && options.downloadDir.back() == '/') options.downloadDir.pop_back();
    return true;
}

// Two peers on a socket pair, each with its own profile and directories,
// exchanging sample files both ways at once.
int Demo(uint32_t bitsPerSecond) {
    // The process id keeps demos running side by side apart. The directory is left in place
    // afterwards, so the files can be looked at.
    fs::path root = fs::temp_directory_path() / ("zarvane-demo-" + std::to_string(getpid()));
    // A fixed seed gives the same bytes on every run. Both sides draw from the one generator, so
    // alice's files differ from bob's.
    std::mt19937 random(7);
    for (const char* side : {"alice", "bob"}) {
        fs::create_directories(root / side / "outbox");
        fs::create_directories(root / side / "inbox");
        for (int i = 1; i <= 3; ++i) {
            std::ofstream out(root / side / "outbox" / (std::string(side) + std::to_string(i) + ".bin"),
                              std::ios::binary);
            // The three files hold 20000, 40000 and 60000 bytes, each byte the low 8 bits of one
            // random number.
            for (int n = 0; n < 20000 * i; ++n) out.put(static_cast<char>(random()));
        }
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 3;
    // Fills in one side's options and returns the line spec for its end of the pair, such as
    // "fd:5". Each process calls it after the fork with its own descriptor.
    auto options = [&](const char* side, int fd, TransferOptions& o) {
        o.bitsPerSecond = bitsPerSecond;
        o.downloadDir = (root / side / "inbox").string();
        o.uploadDir = (root / side / "outbox").string();
        o.names = {"*.bin"};
        o.send = true;
        return "fd:" + std::to_string(fd);
    };
    std::fprintf(stderr, "zarvane demo: alice and bob exchange 3 files each way in %s\n", root.c_str());
    // The fork comes before any module is loaded, so each process loads its own. Each also closes
    // the other's end of the pair: a copy kept open would hide the other side's exit, as the
    // stream would never end.
    pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        TransferOptions o;
        std::string spec = options("bob", pair[1], o);
        // _exit leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(RunOneSide((root / "bob" / "profile").string(), spec, LineOptions{}, o));
    }
    close(pair[1]);
    TransferOptions o;
    std::string spec = options("alice", pair[0], o);
    int alice = RunOneSide((root / "alice" / "profile").string(), spec, LineOptions{}, o);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and counts as 3, so the demo fails.
    int bob = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    bool same = true;
    for (auto [from, to] : {std::pair{"alice", "bob"}, std::pair{"bob", "alice"}}) {
        for (const auto& entry : fs::directory_iterator(root / from / "outbox")) {
            // Names travel as DOS names: upper case.
            std::string wire = entry.path().filename().string();
            // toupper needs a value in the unsigned char range, hence the inner cast. alice1.bin
            // is looked for as ALICE1.BIN.
            for (char& c : wire) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            fs::path got = root / to / "inbox" / wire;
            std::ifstream a(entry.path(), std::ios::binary), b(got, std::ios::binary);
            // A missing file reads as an empty string. No source file is empty, so it cannot pass
            // as identical.
            std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
            bool ok = x == y;
            same = same && ok;
            std::fprintf(stderr, "  %s -> %s: %s %s\n", from, to, entry.path().filename().c_str(),
                         ok ? "identical" : "DIFFERS OR MISSING");
        }
    }
    std::fprintf(stderr, "zarvane demo: %s\n", alice == 0 && bob == 0 && same ? "every file identical" : "FAILED");
    // Here 1 means that a side failed or a file differed, not "cancelled here" as it does after a
    // transfer.
    return alice == 0 && bob == 0 && same ? 0 : 1;
}

}  // namespace

// Binds the options to local variables, parses, then runs the chosen subcommand. Demo and settings
// return early; send and receive share the rest and differ only in the outgoing files.
int main(int argc, char** argv) {
    CLI::App app{"zarvane: file transfer both ways at once over serial lines, modems, ptys, TCP or ssh"};
    app.set_version_flag("--version", "zarvane 0.1 (module Zarvane 1.15)");
    // Exactly one subcommand is accepted, so the tests after parsing need no case for none or
    // several.
    app.require_subcommand(1);
    app.footer(std::string("Lines (--line SPEC): ") + kLineForms +
               ".\nExit status: 0 transfer complete; 1 cancelled here; 2 cancelled by the remote; 4 no file was "
               "sent or received; 5 the remote did not answer; 10 the line was lost; 11 the line was held by CTS; "
               "13 too many errors in a row; 3 bad command line or setup.");
    // The values set here are the defaults. CLI11 keeps references to these variables and writes
    // to them while parsing, so they must live at least until then.
    std::string profile = DefaultProfile();
    std::string lineSpec;
    int lineFd = -1;
    std::string dir = ".";
    uint32_t rate = 115200;
    LineOptions lineOptions;
    bool viewGif = false;
    std::string viewerCommand;
    app.add_option("--profile", profile, "profile directory: the module link and its zarvane.INI")
        ->capture_default_str();
    app.add_option("--rate", rate,
                   "line speed in bits per second for time-outs and estimates, where the line is not a serial "
                   "device with its own speed")
        ->check(CLI::Range(300u, 100000000u))
        ->capture_default_str();
    size_t comBuffer = 16384;
    app.add_option("--com-buffer", comBuffer, "bytes the host queues for sending (8192 to 1048576)")
        ->check(CLI::Range(size_t{8192}, size_t{1} << 20))
        ->capture_default_str();
    bool quiet = false;
    app.add_flag("--quiet", quiet, "no progress lines, only messages and the result");

    // send and receive bind the same variables. They cannot clash, since only one subcommand is
    // accepted per run.
    auto addTransferOptions = [&](CLI::App* command) {
        auto* line = command->add_option("--line", lineSpec, std::string("the line: ") + kLineForms);
        auto* fd = command->add_option("--line-fd", lineFd, "the line is inherited descriptor N (as fd:N)");
        line->excludes(fd);
        command->add_flag("--rtscts", lineOptions.rtsCts, "serial devices: RTS/CTS hardware flow control");
        command->add_flag("--local", lineOptions.local,
                          "serial devices: a direct cable, do not watch carrier (DCD)");
        command->add_option("--dir", dir, "download directory for incoming files")->capture_default_str();
        command->add_flag("--view-gif", viewGif,
                          "keep each incoming GIF picture as NAME.view.gif beside the download as it arrives, and "
                          "report its size");
        command->add_option("--viewer", viewerCommand,
                            "with --view-gif: run CMD with each picture's path (split at spaces, no shell)");
    };
    auto* send = app.add_subcommand("send", "send FILEs (names or quoted wildcard patterns, from any directories) "
                                            "and receive whatever the remote sends");
    std::vector<std::string> files;
    send->add_option("files", files, "files to send")->required();
    addTransferOptions(send);
    auto* receive = app.add_subcommand("receive", "receive whatever the remote sends");
    addTransferOptions(receive);

    auto* demo = app.add_subcommand("demo", "two peers exchange sample files both ways at once over a simulated "
                                            "line at --rate");

    auto* settings = app.add_subcommand("settings", "show the profile's settings, or set KEY=VALUE ones");
    std::vector<std::string> assignments;
    settings->add_option("--set", assignments, "KEY=VALUE, any of the keys shown")->expected(1, -1);

    // This macro returns from main by itself for --help, --version or a command line it cannot
    // parse; nothing below runs then.
    CLI11_PARSE(app, argc, argv);

    if (*demo) return Demo(rate);
    if (*settings) return SettingsCommand(profile, assignments);
    // From here on there is only a line spec: --line-fd 7 becomes "fd:7". The default of -1 means
    // the option was not given.
    if (lineFd >= 0) lineSpec = "fd:" + std::to_string(lineFd);
    if (lineSpec.empty()) {
        std::fprintf(stderr, "zarvane: say which line: --line SPEC or --line-fd N (see --help)\n");
        return 3;
    }
    TransferOptions options;
    options.bitsPerSecond = rate;
    options.comBuffer = comBuffer;
    options.progress = !quiet;
    // --viewer alone turns picture viewing on as well, so --view-gif need not be repeated.
    options.viewGif = viewGif || !viewerCommand.empty();
    options.viewerCommand = viewerCommand;
    // The download directory is checked for send too, because the remote may send files back
    // during the same transfer.
    if (!CheckDownloadDirectory(dir, options)) return 3;
    // Declared outside the if so that it lives until RunOneSide returns: the transfer is given its
    // directory and names.
    OutgoingFiles outgoing;
    if (*send) {
        std::string error;
        if (!outgoing.Prepare(files, error)) {
            std::fprintf(stderr, "zarvane: %s\n", error.c_str());
            return 3;
        }
        options.uploadDir = outgoing.directory();
        options.names = outgoing.names();
        options.send = true;
    }
    return RunOneSide(profile, lineSpec, lineOptions, options);
}
