#include "term_mode/term_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "files/download_directory.h"
#include "module_loading/module_loader.h"
#include "files/outgoing_files.h"
#include "transfer_loop/termination.h"
#include "platform/utf8.h"
#include "term_mode/auto_start.h"
#include "term_mode/receive_question.h"
#include "term_mode/term_keys.h"
#include "terminal_restore.h"

namespace zarvane {

namespace {

using Clock = std::chrono::steady_clock;

// A line that stops inside a possible auto-start string: after this long
// the held bytes are shown anyway.
constexpr auto kHeldShowDelay = std::chrono::milliseconds(200);
// After a transfer, the module's sign-off may still arrive: it is eaten
// until the line has been quiet this long, or for this long at most.
constexpr auto kSignOffQuiet = std::chrono::seconds(1);
constexpr auto kSignOffLongest = std::chrono::seconds(3);
// Line bytes kept back while the prompt is open, at most.
constexpr size_t kDeferredLimit = 65536;
// Keys read at once; reading waits while the line's queue has no room.
constexpr size_t kKeyChunk = 1024;
constexpr char kPromptLabel[] = "Send files: ";

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// The module's status window needs 80 x 27 cells, or 80 x 24 in its
// compact form.
bool FitsStatusWindow(int tty) {
    winsize size{};
    return ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col >= 80 && size.ws_row >= 24;
}

// Where the terminal does not say, the width of most.
int TerminalColumns(int tty) {
    winsize size{};
    return ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// Raw mode has no output processing: every line ends in CR LF here.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string Visible(const std::string& key) {
    if (key.size() == 1 && static_cast<uint8_t>(key[0]) < 0x20) return std::string("Ctrl-") + char(key[0] + '@');
    return key;
}

class TermSession {
public:
    TermSession(const TermOptions& options, LoadedModule& module, Line& line, int tty, const termios& saved,
                std::string autoStart)
        : options_(options), module_(module), line_(line), tty_(tty), saved_(saved),
          matcher_(std::move(autoStart)) {}

    int Run() {
        TakeTerminal(false);
        Note("terminal on " + options_.lineSpec + ": Ctrl-A h for help, Ctrl-A q to quit");
        while (!quit_ && !g_interrupted && TerminationSignal() == 0 && !line_.lost()) {
            const bool keysWelcome = !ttyGone_ && line_.queued() + kKeyChunk <= line_.comBuffer;
            line_.Wait(matcher_.holding() ? 50 : 1000, keysWelcome ? tty_ : -1);
            line_.Pump();
            ServeLine();
            if (keysWelcome && !quit_) ServeKeys();
        }
        int code = 0;
        if (line_.lost()) {
            Note("the line was lost");
            code = 10;
        } else if (g_interrupted) {
            code = 130;
        } else if (const int signal = TerminationSignal(); signal != 0) {
            Note(std::string("SIG") + sigabbrev_np(signal) + ": the session ends");
            code = 128 + signal;
        }
        ReleaseTerminal();
        return code;
    }

private:
    // Raw mode, with the found modes coming back on every way out.
    void TakeTerminal(bool dropTypedKeys) {
        CatchFatalSignals();
        ArmTerminalRestore(tty_, saved_, "", nullptr);
        termios raw = saved_;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(tty_, TCSANOW, &raw);
        // Keys typed while a transfer ran with plain lines were meant for
        // the transfer, not for the remote.
        if (dropTypedKeys) tcflush(tty_, TCIFLUSH);
    }

    void ReleaseTerminal() {
        tcsetattr(tty_, TCSANOW, &saved_);
        DisarmTerminalRestore();
    }

    void Write(const std::string& bytes) {
        size_t done = 0;
        while (!ttyGone_ && done < bytes.size()) {
            ssize_t n = write(tty_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ttyGone_ = quit_ = true;
            }
        }
    }

    void Note(const std::string& text) { Write("\r\n[zarvane] " + text + "\r\n"); }

    void DrawPrompt() { Write(std::string("\r\x1b[K") + kPromptLabel + promptText_); }

    // The prompt is gone: what the line sent meanwhile shows now.
    void ClosePrompt() {
        Write("\r\n" + deferred_);
        deferred_.clear();
    }

    void ShowFromLine(const std::string& bytes) {
        if (bytes.empty()) return;
        if (!keys_.prompting()) {
            Write(bytes);
            return;
        }
        deferred_ += bytes;
        if (deferred_.size() > kDeferredLimit) {
            // A remote that talks on and on: its output goes first, and the
            // prompt comes back below it.
            Write("\r\x1b[K" + deferred_ + "\r\n");
            deferred_.clear();
            DrawPrompt();
        }
    }

    void ServeLine() {
        uint8_t chunk[4096];
        while (line_.received() > 0) {
            const size_t n = line_.Take(chunk, sizeof chunk);
            lastFromLine_ = Clock::now();
            AutoStartMatcher::Outcome outcome = matcher_.Feed(chunk, n);
            ShowFromLine(outcome.show);
            if (outcome.started) {
                // The module reads the remote's first hello from the start.
                line_.Unread(reinterpret_cast<const uint8_t*>(outcome.forModule.data()), outcome.forModule.size());
                ReceiveFromRemote();
                return;
            }
        }
        if (matcher_.holding() && Clock::now() - lastFromLine_ >= kHeldShowDelay) ShowFromLine(matcher_.ShowHeld());
    }

    void ServeKeys() {
        pollfd input{tty_, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) return;
        uint8_t keys[kKeyChunk];
        ssize_t n = read(tty_, keys, sizeof keys);
        if (n <= 0) {
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) ttyGone_ = quit_ = true;
            return;
        }
        std::vector<TermCommand> commands = keys_.Feed(keys, static_cast<size_t>(n));
        // An Escape alone at the prompt: the rest of a sequence would be
        // there within a moment.
        if (keys_.prompting() && poll(&input, 1, 25) == 0) {
            for (TermCommand& command : keys_.Flush()) commands.push_back(std::move(command));
        }
        const int transfersBefore = transfers_;
        for (const TermCommand& command : commands) {
            // Keys typed before a transfer ended belonged to that time.
            if (quit_ || transfers_ != transfersBefore) break;
            Act(command);
        }
        line_.Pump();
    }

    void Act(const TermCommand& command) {
        using Kind = TermCommand::Kind;
        switch (command.kind) {
            case Kind::ToLine:
                line_.Queue(reinterpret_cast<const uint8_t*>(command.text.data()), command.text.size());
                break;
            case Kind::Quit: quit_ = true; break;
            case Kind::Help: Write("\r\n" + WithCrLf(kTermKeysHelp)); break;
            case Kind::Unknown: Note("Ctrl-A " + Visible(command.text) + " does nothing; Ctrl-A h lists the keys"); break;
            case Kind::PromptOpen:
                promptText_.clear();
                Write("\r\n");
                DrawPrompt();
                break;
            case Kind::PromptEdit:
                promptText_ = command.text;
                DrawPrompt();
                break;
            case Kind::PromptCancel: ClosePrompt(); break;
            case Kind::PromptSubmit:
                ClosePrompt();
                SendFiles(command.text);
                break;
        }
    }

    void SendFiles(const std::string& typed) {
        std::vector<std::string> names = SplitFileNames(typed);
        if (names.empty()) {
            Note("nothing to send");
            return;
        }
        OutgoingFiles files;
        std::string error;
        if (!files.Prepare(names, error)) {
            Note(error);
            return;
        }
        // The remote may send back while this side sends.
        std::string directory = DownloadDirectory();
        if (!directory.empty()) Transfer(true, &files, directory);
    }

    // --dir, else the user's download directory (made when missing); empty,
    // with a note, when there is none.
    std::string DownloadDirectory() {
        if (!options_.askBeforeReceiving) return options_.transfer.downloadDir;
        std::string path;
        std::string error;
        if (!UserDownloadDirectory(path, error)) {
            Note(error);
            return {};
        }
        std::string warning = SharedDirectoryWarning(path);
        if (!warning.empty()) Note(warning);
        return path;
    }

    void ReceiveFromRemote() {
        if (keys_.prompting()) ClosePrompt();
        keys_.Reset();
        std::string directory = DownloadDirectory();
        if (directory.empty() || (options_.askBeforeReceiving && !MayReceive(directory))) {
            RefuseTransfer();
            return;
        }
        Transfer(false, nullptr, directory);
    }

    // The remote waits for its first answer meanwhile; what it sends is
    // kept for the module.
    bool MayReceive(const std::string& directory) {
        const int columns = TerminalColumns(tty_);
        const std::string question = WrapAtWords(
            "[zarvane] the remote wants to send files into " + directory + ": receive them? (y/n)", columns);
        Write("\r\n" + question + " ");
        // The answer follows the question, on a line of its own where the
        // question's last line leaves it no room.
        const size_t asked = plat::DecodeUtf8(question.substr(question.rfind('\n') + 1)).size() + 1;
        auto answer = [&](const std::string& text) {
            Write((asked + text.size() > static_cast<size_t>(columns) ? "\r\n" : "") + text + "\r\n");
        };
        const ReceiveQuestionTimer timer(Clock::now());
        while (!g_interrupted && TerminationSignal() == 0 && !line_.lost() && !ttyGone_) {
            if (timer.Expired(Clock::now())) {
                answer("no (no answer within " + std::to_string(ReceiveQuestionTimer::kTimeLimit.count()) + " s)");
                return false;
            }
            line_.Wait(timer.WaitMs(Clock::now(), 1000), tty_);
            line_.Pump();
            pollfd input{tty_, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0) continue;
            uint8_t key = 0;
            ssize_t n = read(tty_, &key, 1);
            if (n <= 0) {
                if (n == 0 || (errno != EINTR && errno != EAGAIN)) ttyGone_ = quit_ = true;
                continue;
            }
            switch (AnswerToReceive(key)) {
                case ReceiveAnswer::Accept: answer("yes"); return true;
                case ReceiveAnswer::Refuse: answer("no"); return false;
                case ReceiveAnswer::Open: break;
            }
        }
        return false;
    }

    // Cancels the remote's transfer (it takes a run of CAN bytes as the
    // other side's cancel) and drops what it sent for it.
    void RefuseTransfer() {
        static constexpr uint8_t kCancelRun[8] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
        line_.Queue(kCancelRun, sizeof kCancelRun);
        line_.Pump();
        uint8_t discard[4096];
        while (line_.received() > 0) line_.Take(discard, sizeof discard);
        if (TerminationSignal() == 0) SwallowSignOff();
        matcher_.Reset();
        Note("receive: refused; nothing was written");
    }

    bool UseScreen() const {
        switch (options_.screen) {
            case TermOptions::Screen::Always: return true;
            case TermOptions::Screen::Never: return false;
            case TermOptions::Screen::Auto: break;
        }
        return FitsStatusWindow(tty_);
    }

    void Transfer(bool send, const OutgoingFiles* files, const std::string& downloadDir) {
        ++transfers_;
        if (keys_.prompting()) ClosePrompt();
        keys_.Reset();
        TransferOptions transfer = options_.transfer;
        transfer.send = send;
        transfer.downloadDir = downloadDir;
        if (files) {
            transfer.names = files->names();
        }
        transfer.screen = UseScreen();
        Note(send ? "sending " + std::to_string(transfer.names.size()) + " file(s)"
                  : "the remote is sending: receiving into " + transfer.downloadDir);
        ReleaseTerminal();
        const TransferResult result = RunTransfer(module_, line_, transfer);
        // A program asked to end goes on to end, with no wait for quiet.
        if (TerminationSignal() == 0) SwallowSignOff();
        TakeTerminal(true);
        matcher_.Reset();
        Note(std::string(send ? "send: " : "receive: ") + ResultLine(result));
    }

    void SwallowSignOff() {
        const auto start = Clock::now();
        auto heard = start;
        uint8_t discard[4096];
        while (!line_.lost()) {
            const auto now = Clock::now();
            if (now - heard >= kSignOffQuiet || now - start >= kSignOffLongest) break;
            line_.Wait(50);
            line_.Pump();
            if (line_.received() > 0) {
                line_.Take(discard, sizeof discard);
                heard = Clock::now();
            }
        }
    }

    const TermOptions& options_;
    LoadedModule& module_;
    Line& line_;
    int tty_;
    termios saved_;
    AutoStartMatcher matcher_;
    TermKeys keys_;
    std::string promptText_;     // what the prompt shows after its label
    std::string deferred_;       // line bytes that came while the prompt was open
    Clock::time_point lastFromLine_{};
    int transfers_ = 0;
    bool quit_ = false;
    bool ttyGone_ = false;
};

}  // namespace

int RunTerm(const TermOptions& options) {
    LoadedModule module;
    std::string error;
    if (!LoadModule(options.profile, module, error, options.transfer.runChoices)) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    uint8_t caps[16] = {};
    module.getCaps(caps);
    std::string autoStart(reinterpret_cast<const char*>(caps), strnlen(reinterpret_cast<const char*>(caps), sizeof caps));

    int code = 3;
    termios saved{};
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0 || tcgetattr(tty, &saved) != 0) {
        std::fprintf(stderr, "zarvane: term needs a terminal: /dev/tty: %s\n", std::strerror(errno));
    } else if (auto line = Line::Open(options.lineSpec, options.lineOptions, error)) {
        line->comBuffer = options.transfer.comBuffer;
        // Ctrl-C is a key in raw mode; sent as a signal, it ends the
        // session the ordinary way, so the terminal is put back.
        struct sigaction interrupt{};
        struct sigaction previous{};
        interrupt.sa_handler = OnInterrupt;
        sigemptyset(&interrupt.sa_mask);
        g_interrupted = 0;
        sigaction(SIGINT, &interrupt, &previous);
        code = TermSession(options, module, *line, tty, saved, autoStart).Run();
        sigaction(SIGINT, &previous, nullptr);
    } else {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
    }
    if (tty >= 0) close(tty);
    return code;
}

}  // namespace zarvane
