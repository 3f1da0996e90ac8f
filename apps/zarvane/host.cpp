#include "host.h"

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_records.h"
#include "platform/controls.h"
#include "platform/far_pointer.h"
#include "platform/message.h"
#include "platform/window.h"

namespace zarvane {

namespace {

using zv::ReadWord;
using zv::WriteLong;
using zv::WriteWord;
namespace tr = zv::transfer_record;
namespace pr = zv::port_record;

// The host of this process: the service functions are plain C functions, so
// they reach it here. One transfer runs at a time.
struct ActiveHost {
    Line* line = nullptr;
    std::vector<uint8_t>* port = nullptr;
    uint16_t rateWord = 0;
    int idleCalls = 0;    // service calls in a row with nothing new
    bool done = false;
    std::string lastMessage;
};
ActiveHost g_host;

// Asked again and again with nothing new, the host waits a little for the
// line instead of letting the module spin a core.
void Idle() {
    if (++g_host.idleCalls >= 4) {
        g_host.idleCalls = 0;
        g_host.line->Wait(5);
        g_host.line->Pump();
    }
}

int FlushQueue(int16_t, int16_t) {
    g_host.line->FlushQueue();
    return 0;
}

int16_t ReadBytes(int16_t, uint8_t* buffer, int16_t count) {
    g_host.line->Pump();
    auto n = static_cast<int16_t>(g_host.line->Take(buffer, static_cast<size_t>(count)));
    if (n == 0) Idle();
    else g_host.idleCalls = 0;
    return n;
}

int16_t WriteBytes(int16_t, const uint8_t* buffer, int16_t count) {
    auto n = static_cast<int16_t>(g_host.line->Queue(buffer, static_cast<size_t>(count)));
    g_host.line->Pump();
    if (n < count) Idle();
    return n;
}

uint16_t GetStatus(int16_t) {
    Line& line = *g_host.line;
    line.Pump();
    uint8_t* port = g_host.port->data();
    port[pr::kComFlags] = 0;
    WriteWord(port, pr::kInQueue, static_cast<uint16_t>(std::min<size_t>(line.received(), 0xFFFF)));
    WriteWord(port, pr::kOutQueue, static_cast<uint16_t>(std::min<size_t>(line.queued(), 0xFFFF)));
    Idle();
    return line.lost() ? zv::kCarrierTimeout : 0;
}

int GetPortState(int16_t, uint8_t* dcb) {
    std::memset(dcb, 0, zv::kPortStateSize);
    WriteWord(dcb, 1, g_host.rateWord);
    return 0;
}

int EscapeFunction(int16_t, int16_t) { return 0; }
void TransferDone() { g_host.done = true; }
void ShowMessage(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    g_host.lastMessage = text;
}

}  // namespace

uint16_t RateWord(uint32_t bitsPerSecond) {
    struct Code {
        uint32_t rate;
        uint16_t word;
    };
    // The word is 16 bits and its codes end at 256000 without 57600, 115200
    // or 230400: such speeds take the nearest code below.
    static constexpr Code kCodes[] = {{256000, 0xFF27}, {128000, 0xFF23}, {56000, 0xFF1F}, {38400, 0xFF1B},
                                      {19200, 0xFF18},  {14400, 0xFF17},  {9600, 0xFF16},  {4800, 0xFF15},
                                      {2400, 0xFF14},   {1200, 0xFF13},   {600, 0xFF12},   {300, 0xFF11}};
    for (const Code& code : kCodes) {
        if (bitsPerSecond == code.rate) return code.word;
    }
    if (bitsPerSecond < 0xFF10) return static_cast<uint16_t>(bitsPerSecond);
    for (const Code& code : kCodes) {
        if (bitsPerSecond > code.rate) return code.word;
    }
    return 0xFF10;
}

namespace {

volatile sig_atomic_t g_interrupts = 0;

// The first Ctrl-C presses the module's Cancel, so the cancel sequence runs
// and the line is drained; a second one ends the program at once.
void OnInterrupt(int) {
    g_interrupts = g_interrupts + 1;
    if (g_interrupts >= 2) {
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
    }
}

void PressCancel(plat::HWND hostWindow) {
    constexpr int kCancelButton = 301;
    for (plat::HWND window : plat::GetOwnedWindows(hostWindow)) {
        if (plat::HWND cancel = plat::GetDlgItem(window, kCancelButton)) plat::ClickButton(cancel);
    }
}

// Plain progress on stderr, at most once a second and only when it moved:
// what the module's status window shows for each direction.
class PlainProgress {
public:
    void Show(plat::HWND hostWindow) {
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        for (plat::HWND window : plat::GetOwnedWindows(hostWindow)) {
            Line(window, "Sending", 116, 117, sent_);
            Line(window, "Receiving", 112, 113, received_);
        }
    }

private:
    static void Line(plat::HWND window, const char* verb, int fileId, int progressId, std::string& shown) {
        std::string file = plat::GetWindowText(plat::GetDlgItem(window, fileId));
        std::string progress = plat::GetWindowText(plat::GetDlgItem(window, progressId));
        if (file.empty() || progress.rfind("Block", 0) != 0) return;
        std::string text = std::string(verb) + " " + file + ": " + progress;
        if (text == shown) return;
        shown = text;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::chrono::steady_clock::time_point last_{};
    std::string sent_;
    std::string received_;
};

}  // namespace

int RunTransfer(LoadedModule& module, Line& line, const TransferOptions& options) {
    std::vector<uint8_t> transfer(tr::kSize, 0);
    std::vector<uint8_t> port(pr::kSize, 0);
    std::vector<uint8_t> services(zv::kServiceSlotCount * 4, 0);
    uint8_t hostStatus = 0;
    std::string download = options.downloadDir;
    std::vector<uint8_t> names;
    for (const std::string& name : options.names) {
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
    }
    names.push_back(0);
    std::vector<plat::FarPointer> handles;
    auto block = [&](void* data, size_t size) {
        handles.push_back(plat::RegisterBlock(data, size));
        return handles.back();
    };
    auto service = [&](zv::ServiceSlot slot, plat::FarFunction fn) {
        handles.push_back(plat::RegisterFunction(fn));
        WriteLong(services.data(), static_cast<size_t>(slot) * 4, handles.back());
    };
    service(zv::ServiceSlot::FlushQueue, reinterpret_cast<plat::FarFunction>(&FlushQueue));
    service(zv::ServiceSlot::ReadBytes, reinterpret_cast<plat::FarFunction>(&ReadBytes));
    service(zv::ServiceSlot::WriteBytes, reinterpret_cast<plat::FarFunction>(&WriteBytes));
    service(zv::ServiceSlot::GetStatus, reinterpret_cast<plat::FarFunction>(&GetStatus));
    service(zv::ServiceSlot::GetPortState, reinterpret_cast<plat::FarFunction>(&GetPortState));
    service(zv::ServiceSlot::EscapeFunction, reinterpret_cast<plat::FarFunction>(&EscapeFunction));
    service(zv::ServiceSlot::TransferDone, reinterpret_cast<plat::FarFunction>(&TransferDone));
    service(zv::ServiceSlot::ShowMessage, reinterpret_cast<plat::FarFunction>(&ShowMessage));
    WriteLong(transfer.data(), tr::kDownloadPath, block(download.data(), download.size() + 1));
    WriteLong(transfer.data(), tr::kHostStatus, block(&hostStatus, 1));
    WriteLong(transfer.data(), tr::kUploadNames, block(names.data(), names.size()));
    WriteLong(transfer.data(), tr::kServices, block(services.data(), services.size()));
    std::strncpy(reinterpret_cast<char*>(transfer.data() + tr::kUploadPath), options.uploadDir.c_str(),
                 tr::kUploadPathRoom - 1);
    WriteWord(port.data(), pr::kPortId, 1);

    g_host = ActiveHost{&line, &port, RateWord(options.bitsPerSecond), 0, false, {}};
    // The module's windows are owned by this one, so the host can find them.
    plat::HWND hostWindow = plat::CreateWindowRecord("ZarvaneHost", "zarvane", nullptr, 0);
    g_interrupts = 0;
    auto previousHandler = signal(SIGINT, OnInterrupt);
    int pressed = 0;
    int exitCode = 0;
    PlainProgress progress;
    line.comBuffer = options.comBuffer;
    if (module.start(transfer.data(), port.data(), hostWindow, 0, 0, options.send ? 1 : 0, 0) == 1) {
        while (!g_host.done) {
            if (g_interrupts > pressed) {
                pressed = g_interrupts;
                PressCancel(hostWindow);
            }
            module.slice(transfer.data(), port.data(), hostWindow, 0, 0, 0);
            plat::PumpMessages();
            if (options.plain) progress.Show(hostWindow);
            if (!line.Pump()) line.Wait(2);
        }
        // What the module queued last (its sign-off) still goes out, and
        // the line stays up a moment for the remote's own sign-off: closing
        // at once would look like a lost line to it.
        for (int i = 0; i < 100 && !line.lost(); ++i) {
            line.Wait(10);
            line.Pump();
            if (line.queued() == 0 && i >= 50) break;
        }
        // The final message carries the result: "... Exit code = N".
        size_t at = g_host.lastMessage.rfind("Exit code = ");
        exitCode = hostStatus == 2 ? 0 : at == std::string::npos ? 1 : std::atoi(g_host.lastMessage.c_str() + at + 12);
    }
    signal(SIGINT, previousHandler);
    plat::DestroyWindow(hostWindow);
    for (plat::FarPointer handle : handles) plat::ReleaseFar(handle);
    g_host = ActiveHost{};
    return exitCode;
}

}  // namespace zarvane
