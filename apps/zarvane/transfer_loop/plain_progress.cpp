#include "transfer_loop/plain_progress.h"

#include <algorithm>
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
        // Progress and a file's announcement are not reports; a refusal
        // that replaces the announcement is.
        bool announcement = text.find(" blocks, ") != std::string::npos && text.ends_with(" bytes)");
        if (text.rfind("Block ", 0) != 0 && text.rfind("Verify", 0) != 0 && text != "." && !announcement) {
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

std::vector<std::string> PlainProgress::TakeReports(plat::HWND line, size_t& dropped) {
    auto& lines = WatchedLines();
    auto at = lines.find(line);
    if (at == lines.end()) return {};
    dropped += std::exchange(at->second.dropped, 0);
    return std::exchange(at->second.reports, {});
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
    if (progressLine.find(" cps", static_cast<size_t>(at)) == std::string::npos) return false;
    int unanswered = 0;
    std::sscanf(progressLine.c_str() + at, "/w:%d", &unanswered);
    progress.name = fileLine.substr(0, open);
    progress.size = size;
    progress.done = done < size ? done : size;
    // Blocks are of one size but for a shorter last one.
    int64_t blockSize = blocks != 0 ? (size + blocks - 1) / blocks : 0;
    progress.answered = std::max<int64_t>(0, progress.done - std::max(unanswered, 0) * blockSize);
    return true;
}

std::string BytesLine(const char* label, const FileProgress& progress, uint64_t bytesPerSecond) {
    // Bytes count as done once the receiver has answered for them: what a
    // sender has merely queued may wait seconds on a slow line.
    int64_t left = progress.size - progress.answered;
    int64_t seconds = bytesPerSecond ? left / static_cast<int64_t>(bytesPerSecond) : 0;
    if (seconds > 99 * 3600 + 59 * 60 + 59) seconds = 99 * 3600 + 59 * 60 + 59;
    char eta[16] = "--:--";
    if (bytesPerSecond != 0 && seconds < 3600) {
        std::snprintf(eta, sizeof eta, "%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    } else if (bytesPerSecond != 0) {
        std::snprintf(eta, sizeof eta, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s:%10" PRId64 "/%10" PRId64 "   BPS:%-9" PRIu64 " ETA %s", label,
                  progress.answered, progress.size, bytesPerSecond, eta);
    return text;
}

namespace {

// What the module says when a frame came damaged or made no sense.
bool IsDamageReport(const std::string& text) {
    unsigned number = 0;
    return text.rfind("Bad ", 0) == 0 || text.rfind("RxBuf Overflow", 0) == 0 ||
           std::sscanf(text.c_str(), "Error %u:", &number) == 1;
}

// "0 files received." at the start of a send says nothing.
bool SaysNothing(const std::string& text) { return text == "0 files received." || text == "0 files transmitted."; }

// The first few damaged frames of each second are shown as the module
// reports them; a peer that sends nothing but noise makes hundreds.
constexpr int kDamageShownEachSecond = 3;

}  // namespace

void PlainProgress::Show(plat::HWND host) {
    auto now = Clock::now();
    auto every = lines_.inPlace() ? std::chrono::milliseconds(200) : std::chrono::milliseconds(1000);
    bool timeForBytes = now - last_ >= every;
    if (timeForBytes) last_ = now;
    for (plat::HWND window : plat::GetOwnedWindows(host)) {
        Update(window, sending_, now, timeForBytes);
        Update(window, receiving_, now, timeForBytes);
    }
    if (now - damageSecond_ >= std::chrono::seconds(1)) {
        SumUpDamage(false);
        damageSecond_ = now;
        damageShown_ = 0;
    }
}

void PlainProgress::Finish() {
    if (finished_) return;
    finished_ = true;
    SumUpDamage(true);
    // The last figures, had they come between two draws.
    for (Direction* direction : {&sending_, &receiving_}) {
        if (lines_.inPlace() && !direction->latest.empty()) lines_.Set(direction->slot, direction->latest);
    }
    lines_.Leave();
}

void PlainProgress::SumUpDamage(bool atEnd) {
    if (damageHidden_ == 0) return;
    bool nothingHeard = sending_.announced.empty() && receiving_.announced.empty();
    if (nothingHeard) {
        lines_.Print(std::to_string(damageTotal_) + " damaged frames, the remote is not speaking Zarvane?");
    } else {
        lines_.Print(std::to_string(damageHidden_) + (atEnd ? " more damaged frames" : " more damaged frames in a second"));
    }
    damageHidden_ = 0;
}

void PlainProgress::Report(Direction& direction, std::string text, Clock::time_point now) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || SaysNothing(text)) return;
    if (IsDamageReport(text)) {
        ++damageTotal_;
        if (damageShown_ >= kDamageShownEachSecond) {
            ++damageHidden_;
            return;
        }
        ++damageShown_;
    }
    if (text == direction.noted) return;
    direction.noted = text;
    // The module times a file in 55 ms ticks into 16 bits: its "File 1
    // sent OK, 9999 cps" is the host's to say, from its own clock.
    int number = 0;
    unsigned cps = 0;
    int end = 0;
    char verb[9] = {};
    if (std::sscanf(text.c_str(), "File %d %8s OK, %u cps%n", &number, verb, &cps, &end) == 3 && end > 0) {
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - direction.fileStart).count();
        int64_t moved = direction.size - direction.startDone;
        // A file that came and went within one look has no rate to tell.
        std::string rate;
        if (direction.meter.started() && !direction.fileDone && micros > 0 && moved > 0)
            rate = ", " + std::to_string(static_cast<uint64_t>(moved) * 1000000 / static_cast<uint64_t>(micros)) + " cps";
        text = "File " + std::to_string(number) + " " + verb + " OK" + rate + text.substr(static_cast<size_t>(end));
        // The file is done: this line says so, its progress line goes.
        direction.fileDone = true;
        direction.latest.clear();
        direction.shown.clear();
        if (lines_.inPlace()) lines_.Set(direction.slot, "");
    }
    lines_.Print(ShownText(text));
}

void PlainProgress::Update(plat::HWND window, Direction& direction, Clock::time_point now, bool timeForBytes) {
    plat::HWND file = plat::GetDlgItem(window, direction.fileId);
    plat::HWND line = plat::GetDlgItem(window, direction.progressId);
    if (!file || !line) return;
    // What the module reports about a file ("Disk write failure!", "File
    // skipped by remote!") goes to the box's message line, a refusal to
    // its file line, the count at the end ("1 file received.") to its
    // progress line, often only for a moment: every such text is printed.
    std::vector<std::string> reports;
    size_t dropped = 0;
    for (plat::HWND watched : {file, plat::GetDlgItem(window, direction.messageId), line}) {
        if (!watched) continue;
        Watch(watched);
        for (std::string& text : TakeReports(watched, dropped)) reports.push_back(std::move(text));
    }
    // Past a screenful in one look they are the noise of a damaged line.
    damageTotal_ += static_cast<int>(dropped);
    damageHidden_ += static_cast<int>(dropped);
    std::string fileText = plat::GetWindowText(file);
    std::string progressText = plat::GetWindowText(line);
    if (fileText != direction.fileText || progressText != direction.progressText) {
        direction.moving = ParseFileProgress(fileText, progressText, direction.parsed);
        direction.fileText = std::move(fileText);
        direction.progressText = std::move(progressText);
    }
    const FileProgress& progress = direction.parsed;
    bool moving = direction.moving;
    if (moving) {
        if (progress.name != direction.announced) {
            direction.announced = progress.name;
            direction.fileDone = false;
            direction.fileStart = now;
            direction.startDone = progress.answered;
            direction.size = progress.size;
            direction.meter.Start(now, progress.answered);
            if (progress_) lines_.Print(std::string(direction.verb) + ": " + ShownText(progress.name));
        } else {
            direction.meter.Note(now, progress.answered);
        }
    }
    for (std::string& text : reports) Report(direction, std::move(text), now);
    if (!progress_ || !moving || direction.fileDone) return;
    direction.latest = BytesLine(direction.label, progress, direction.meter.Rate(now));
    if (!timeForBytes) return;
    // To a log, a line only when its figures moved.
    if (direction.latest == direction.shown) return;
    direction.shown = direction.latest;
    lines_.Set(direction.slot, direction.latest);
}

}  // namespace zarvane
