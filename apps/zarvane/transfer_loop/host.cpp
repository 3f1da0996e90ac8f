#include "transfer_loop/host.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

#include "transfer_loop/line_services.h"
#include "transfer_loop/module_result.h"
#include "transfer_loop/termination.h"
#include "transfer_loop/transfer_records.h"
#include "views/transfer_view.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/window.h"
#include "zarvane/controls.h"
#include "zarvane/driver_states.h"
#include "zarvane/rate_codes.h"
#include "zarvane/records.h"

namespace zarvane {

namespace {

constexpr auto kLostLineGrace = std::chrono::seconds(15);

volatile sig_atomic_t g_interrupts = 0;

// The first Ctrl-C presses the module's Cancel, so the cancel sequence runs
// and the line is drained; a second one ends the program at once. On the
// terminal screen the keys come raw, and the screen counts them here too.
void OnInterrupt(int) {
    g_interrupts = g_interrupts + 1;
    if (g_interrupts >= 2) {
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
    }
}

void PressCancel(plat::HWND hostWindow) {
    for (plat::HWND window : plat::GetOwnedWindows(hostWindow)) {
        if (plat::HWND cancel = plat::GetDlgItem(window, zv::status_control::kCancelButton)) plat::ClickButton(cancel);
    }
}

// What the module queued last (its sign-off) goes out first. When the
// module saw the remote's sign-off, the remote has all it needs and is
// draining the line itself: the line may go once this side's output is
// out (a host sees the line end during its own sign-off as no loss).
// Otherwise the remote may still be signing off, and closing at once
// would look like a lost line to it: its sign-off drains the line until
// it has been quiet for half a second, so a second and a half of silence,
// the remote closing, or five seconds in all end the wait.
void EndOnTheLine(Line& line, bool remoteSignedOff) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    line.Pump();
    while (!line.lost() && line.unsent() > 0 && Clock::now() - start < std::chrono::seconds(5)) {
        line.Wait(20);
        line.Pump();
    }
    uint8_t discard[4096];
    if (remoteSignedOff) {
        // Its last bytes are read, not left behind: unread input would
        // reset a TCP connection under them.
        line.Pump();
        line.Take(discard, sizeof discard);
        return;
    }
    auto heard = Clock::now();
    while (!line.lost() && Clock::now() - start < std::chrono::seconds(5)) {
        line.Wait(20);
        line.Pump();
        if (line.Take(discard, sizeof discard) > 0) heard = Clock::now();
        if (line.unsent() == 0 && Clock::now() - heard >= std::chrono::milliseconds(1500)) break;
    }
}

// Once the line is gone the module winds down within seconds; should it
// not, the host ends the transfer rather than wait on a line that cannot
// come back.
class LostLineWatch {
public:
    bool GaveUp(const Line& line) {
        if (!line.lost()) return false;
        auto now = std::chrono::steady_clock::now();
        if (lostAt_ == std::chrono::steady_clock::time_point{}) lostAt_ = now;
        return now - lostAt_ > kLostLineGrace;
    }

private:
    std::chrono::steady_clock::time_point lostAt_{};
};

// A first Ctrl-C presses Cancel, a second ends the program at once.
// Termination presses Cancel once, as a first Ctrl-C does; the program
// ends when the transfer has wound down.
void AnswerSignals(plat::HWND hostWindow, std::unique_ptr<TransferView>& view, int& pressed, bool& terminating) {
    if (g_interrupts > pressed) {
        pressed = g_interrupts;
        if (pressed >= 2) {
            view.reset();
            std::exit(130);
        }
        PressCancel(hostWindow);
    }
    if (!terminating && TerminationSignal() != 0) {
        terminating = true;
        view->Message(std::string("zarvane: SIG") + sigabbrev_np(TerminationSignal()) + ": cancelling the transfer");
        PressCancel(hostWindow);
    }
}

// The module's windows on the terminal when asked for and possible, else
// plain lines.
std::unique_ptr<TransferView> OpenView(const TransferOptions& options, Line& line) {
    std::unique_ptr<TransferView> view;
    if (options.screen) {
        std::string error;
        view = MakeScreenView([] { g_interrupts = g_interrupts + 1; }, [&line] { line.Pump(); }, error);
        if (!view) std::fprintf(stderr, "zarvane: no terminal screen (%s): plain output\n", error.c_str());
    }
    if (!view) view = MakePlainView(options.progress);
    return view;
}

}  // namespace

TransferResult RunTransfer(LoadedModule& module, Line& line, const TransferOptions& options) {
    if (!UploadDirectoryFits(options.uploadDir)) return TransferResult{3};
    // The module's windows are owned by this one, so the host can find them.
    plat::HWND hostWindow = plat::CreateWindowRecord("ZarvaneHost", "zarvane", nullptr, 0);
    std::unique_ptr<TransferView> view = OpenView(options, line);
    TransferRecords records(options, line, view);
    ServiceTable& services = records.services();
    GifViewer& viewer = records.viewer();
    const uint8_t& hostStatus = records.hostStatus();

    g_interrupts = 0;
    auto previousHandler = signal(SIGINT, OnInterrupt);
    int pressed = 0;
    bool terminating = false;
    int exitCode = 0;
    TransferResult result;
    result.offeredDirectories = static_cast<int>(options.offeredDirectories);
    result.offered = static_cast<int>(options.names.size()) - result.offeredDirectories;
    line.comBuffer = options.comBuffer;
    bool abandoned = false;
    if (module.start(records.transfer(), records.port(), hostWindow, 0, 0, options.send ? 1 : 0, 0) == 1) {
        // The loop: a slice of the module, the windows it changed, then the
        // line. The waits are the services': within a slice when the module
        // asks again and again with nothing new, and after a slice that
        // moved nothing (line_services.cpp, WaitQuietly); and, after the
        // loop, for the sign-offs to cross (EndOnTheLine).
        LostLineWatch lostLine;
        while (!services.done()) {
            if (lostLine.GaveUp(line)) {
                view->Message("zarvane: the line was lost and the transfer did not end by itself: stopped");
                abandoned = true;
                break;
            }
            AnswerSignals(hostWindow, view, pressed, terminating);
            module.slice(records.transfer(), records.port(), hostWindow, 0, 0, 0);
            plat::PumpMessages();
            view->Update(hostWindow);
            services.AfterSlice();
        }
        zv::DllResult ended = ResultOfTransfer(module, services.lastMessage(), services.countsMessage());
        exitCode = abandoned ? 10 : hostStatus == zv::kHostStatusClean ? 0 : ended.exitCode;
        if (!abandoned) EndOnTheLine(line, services.remoteSignedOff(exitCode == 0));
        // A clean end may still have left files behind (skipped by the
        // other side, refused, a full disk), and so may an end where
        // nothing moved because every file was refused: that is no
        // complete transfer.
        result.sent = ended.filesSent;
        result.received = ended.filesReceived;
        result.sentDirectories = ended.directoriesSent;
        result.receivedDirectories = ended.directoriesReceived;
        result.notReceived = std::max(0, ended.entriesAnnounced - ended.entriesTaken);
        result.code = exitCode;
        if (LeftFilesBehind(result)) exitCode = kSomeFilesLeft;
    } else {
        exitCode = ExitCodeOfMessage(services.lastMessage());
    }
    view->AfterTransfer();
    if (viewer.active()) viewer.Abandon();
    signal(SIGINT, previousHandler);
    view.reset();
    plat::DestroyWindow(hostWindow);
    result.code = exitCode;
    return result;
}

}  // namespace zarvane
