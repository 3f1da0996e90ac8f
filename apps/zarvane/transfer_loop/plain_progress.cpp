#include "transfer_loop/plain_progress.h"

#include <cinttypes>
#include <map>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "shown_text.h"

namespace zarvane {

namespace {

// Texts set on the watched progress lines since last taken, other than
// progress itself. A remote sending garbage makes a report of every bad
// frame, many within one slice of the module: past a screenful only their
// number is kept.
constexpr size_t kMostReportsKept = 50;

struct Watched {
    plat::WNDPROC previous = nullptr;
    std::vector<std::string> reports;
    size_t dropped = 0;   // reports past kMostReportsKept
};
std::map<plat::HWND, Watched>& WatchedLines() {
    static std::map<plat::HWND, Watched> lines;
    return lines;
}

intptr_t WatchProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    auto& lines = WatchedLines();
    auto at = lines.find(window);
    if (at == lines.end()) return plat::DefWindowProc(window, message, wParam, lParam);
    plat::WNDPROC previous = at->second.previous;
    if (message == plat::WM_SETTEXT && lParam != 0) {
        std::string text = reinterpret_cast<const char*>(lParam);
        if (text.rfind("Block ", 0) != 0 && text.rfind("Verify", 0) != 0 && text != ".") {
            if (at->second.reports.size() < kMostReportsKept) at->second.reports.push_back(std::move(text));
            else ++at->second.dropped;
        }
    }
    if (message == plat::WM_DESTROY) lines.erase(at);
    return plat::CallWindowProc(previous, window, message, wParam, lParam);
}

}  // namespace

void PlainProgress::Watch(plat::HWND line) {
    auto& lines = WatchedLines();
    if (lines.count(line)) return;
    lines[line].previous = plat::SetWindowProc(line, &WatchProc);
}

std::vector<std::string> PlainProgress::TakeReports(plat::HWND line) {
    auto& lines = WatchedLines();
    auto at = lines.find(line);
    if (at == lines.end()) return {};
    std::vector<std::string> reports = std::exchange(at->second.reports, {});
    if (size_t dropped = std::exchange(at->second.dropped, 0))
        reports.push_back("(" + std::to_string(dropped) + " more messages like these not shown)");
    return reports;
}

bool ParseFileProgress(const std::string& fileLine, const std::string& progressLine, FileProgress& progress) {
    size_t open = fileLine.rfind(" (");
    if (open == std::string::npos || open == 0) return false;
    unsigned blocks = 0;
    long long size = 0;
    if (std::sscanf(fileLine.c_str() + open, " (%u blocks, %lld bytes)", &blocks, &size) != 2) return false;
    unsigned block = 0;
    long long done = 0;
    int at = 0;
    if (std::sscanf(progressLine.c_str(), "Block %u (%lld bytes%n", &block, &done, &at) != 2) return false;
    size_t cpsEnd = progressLine.find(" cps", static_cast<size_t>(at));
    if (cpsEnd == std::string::npos) return false;
    size_t cpsStart = progressLine.rfind(' ', cpsEnd - 1);
    progress.name = fileLine.substr(0, open);
    progress.size = size;
    progress.done = done < size ? done : size;
    progress.cps = static_cast<uint32_t>(std::strtoul(progressLine.c_str() + cpsStart + 1, nullptr, 10));
    return true;
}

std::string BytesLine(const char* label, const FileProgress& progress) {
    int64_t left = progress.size - progress.done;
    int64_t seconds = progress.cps ? left / progress.cps : 0;
    if (seconds > 99 * 60 + 59) seconds = 99 * 60 + 59;
    char text[160];
    std::snprintf(text, sizeof text, "%s:%7" PRId64 "/%7" PRId64 "   BPS:%-6u ETA %02d:%02d", label, progress.done,
                  progress.size, progress.cps, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return text;
}

void PlainProgress::Show(plat::HWND host) {
    auto now = std::chrono::steady_clock::now();
    bool timeForBytes = now - last_ >= std::chrono::seconds(1);
    if (timeForBytes) last_ = now;
    for (plat::HWND window : plat::GetOwnedWindows(host)) {
        Update(window, sending_, timeForBytes);
        Update(window, receiving_, timeForBytes);
    }
}

void PlainProgress::Update(plat::HWND window, Direction& direction, bool timeForBytes) {
    plat::HWND file = plat::GetDlgItem(window, direction.fileId);
    plat::HWND line = plat::GetDlgItem(window, direction.progressId);
    if (!file || !line) return;
    // What the module reports about a file ("Disk write failure!", "File
    // skipped by remote!") goes to the box's message line, the count at
    // the end ("1 file received.") to its progress line, often only for a
    // moment: every such text is printed.
    std::vector<std::string> reports;
    for (plat::HWND watched : {plat::GetDlgItem(window, direction.messageId), line}) {
        if (!watched) continue;
        Watch(watched);
        for (std::string& text : TakeReports(watched)) reports.push_back(std::move(text));
    }
    for (std::string& text : reports) {
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.empty() || text == direction.noted) continue;
        direction.noted = text;
        std::fprintf(out_, "%s\n", ShownText(text).c_str());
    }
    FileProgress progress;
    if (!progress_ || !ParseFileProgress(plat::GetWindowText(file), plat::GetWindowText(line), progress)) return;
    if (progress.name != direction.announced) {
        direction.announced = progress.name;
        std::fprintf(out_, "%s: %s\n", direction.verb, ShownText(progress.name).c_str());
    }
    if (!timeForBytes) return;
    std::string text = BytesLine(direction.label, progress);
    if (text == direction.shown) return;
    direction.shown = text;
    std::fprintf(out_, "%s\n", text.c_str());
}

}  // namespace zarvane
