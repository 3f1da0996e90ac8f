/*
 * Reports a transfer as plain text lines, taken from the texts of controls in the windows the host
 * owns. Show is meant to be called again and again; each call looks at both directions in every
 * such window, parses the file and progress texts and prints what is new. A file name is printed
 * as soon as it changes, byte counts at most once a second and only when the line differs from the
 * last one.
 */
#include "plain_progress.h"

#include <cinttypes>

namespace zarvane {

// Reads texts such as "A.BIN (40 blocks, 5000 bytes)" and "Block 8 (1024 bytes) 960 cps". The
// result is written only after both have parsed, so a false return leaves progress as it was.
bool ParseFileProgress(const std::string& fileLine, const std::string& progressLine, FileProgress& progress) {
    // Searching from the end keeps a name that itself holds " (" whole: "A (1).BIN (40 blocks,
    // 5000 bytes)" gives "A (1).BIN".
    size_t open = fileLine.rfind(" (");
    if (open == std::string::npos || open == 0) return false;
    unsigned blocks = 0;
    long long size = 0;
    if (std::sscanf(fileLine.c_str() + open, " (%u blocks, %lld bytes)", &blocks, &size) != 2) return false;
    unsigned block = 0;
    long long done = 0;
    int at = 0;
    // %n stores the position reached but does not count as a conversion, so a full match still
    // returns 2.
    if (std::sscanf(progressLine.c_str(), "Block %u (%lld bytes%n", &block, &done, &at) != 2) return false;
    size_t cpsEnd = progressLine.find(" cps", static_cast<size_t>(at));
    if (cpsEnd == std::string::npos) return false;
    size_t cpsStart = progressLine.rfind(' ', cpsEnd - 1);
    progress.name = fileLine.substr(0, open);
    progress.size = size;
    // Capped at the size, so that the bytes left in BytesLine cannot go negative.
    progress.done = done < size ? done : size;
    progress.cps = static_cast<uint32_t>(std::strtoul(progressLine.c_str() + cpsStart + 1, nullptr, 10));
    return true;
}

std::string BytesLine(const char* label, const FileProgress& progress) {
    int64_t left = progress.size - progress.done;
    // With 3976 bytes left at 960 cps this gives 4 seconds, shown as 00:04. A speed of 0 shows
    // 00:00, and times over 99:59 stay there to fit the two-digit fields.
    int64_t seconds = progress.cps ? left / progress.cps : 0;
    if (seconds > 99 * 60 + 59) seconds = 99 * 60 + 59;
    char text[160];
    std::snprintf(text, sizeof text, "%s:%7" PRId64 "/%7" PRId64 "   BPS:%-6u ETA %02d:%02d", label, progress.done,
                  progress.size, progress.cps, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return text;
}

void PlainProgress::Show(plat::HWND host) {
    auto now = std::chrono::steady_clock::now();
    // Decided once per call, so both directions print their byte lines in the same pass.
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
    FileProgress progress;
    if (!ParseFileProgress(plat::GetWindowText(file), plat::GetWindowText(line), progress)) return;
    // This comes before the timer test, so a file that is done within a second is still named.
    if (progress.name != direction.announced) {
        direction.announced = progress.name;
        std::fprintf(out_, "%s: %s\n", direction.verb, progress.name.c_str());
    }
    if (!timeForBytes) return;
    std::string text = BytesLine(direction.label, progress);
    if (text == direction.shown) return;
    direction.shown = text;
    std::fprintf(out_, "%s\n", text.c_str());
}

}  // namespace zarvane
