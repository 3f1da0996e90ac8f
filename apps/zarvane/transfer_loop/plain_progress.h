// Progress as plain lines on stderr, for runs without a terminal face and
// for terminal programs that log what their external protocol prints: a
// "Sending: NAME" / "Receiving: NAME" line when a file starts, then
// "Bytes Sent:" / "Bytes received:" with the bytes done, the file's size,
// the rate and the time left. To a file or pipe these come at most once a
// second; on a terminal each direction's line is drawn over in place. The
// bytes come from what the module shows in its status window, the rate and
// the time left from the host's own clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window.h"
#include "transfer_loop/live_lines.h"
#include "transfer_loop/rate_meter.h"

namespace zarvane {

// One direction's file and progress lines, as the status window shows them.
struct FileProgress {
    std::string name;
    int64_t size = 0;
    int64_t done = 0;       // bytes sent or received
    int64_t answered = 0;   // of those, the bytes the receiver has answered for (all, on the receiving side)
};
// Reads "NAME (N blocks, M bytes)" and "Block N (M bytes...) C cps" (with
// "/w:W", W blocks unanswered, on the sending side); false when the lines
// do not (yet) hold a file in progress.
bool ParseFileProgress(const std::string& fileLine, const std::string& progressLine, FileProgress& progress);
// "Bytes Sent:     12345/    100000   BPS:11520     ETA 00:07": the
// columns hold at any file size; the time left is h:mm:ss past an hour.
std::string BytesLine(const char* label, const FileProgress& progress, uint64_t bytesPerSecond);

class PlainProgress {
public:
    // Without `progress`, only the module's reports about files are shown.
    // `inPlace`: `out` is a terminal, where progress lines are drawn over.
    explicit PlainProgress(std::FILE* out, bool progress = true, bool inPlace = false)
        : lines_(out, inPlace), progress_(progress) {}
    ~PlainProgress() { Finish(); }
    // Looks at the windows `host` owns; prints what changed.
    void Show(plat::HWND host);
    // A message line of its own, above the live progress on a terminal.
    void Print(const std::string& text) { lines_.Print(text); }
    // The transfer is over: what is still to say is said.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    struct Direction {
        Direction(const char* verbText, const char* labelText, int file, int progress, int message, size_t line)
            : verb(verbText), label(labelText), fileId(file), progressId(progress), messageId(message), slot(line) {}
        const char* verb = "";
        const char* label = "";
        int fileId = 0;
        int progressId = 0;
        int messageId = 0;
        size_t slot = 0;       // its live line
        std::string announced;   // the file whose progress is shown
        bool fileDone = false;   // it was reported sent or received
        std::string latest;      // its bytes line as it reads now
        std::string shown;       // the bytes line printed last
        std::string noted;       // the last report printed
        RateMeter meter;
        Clock::time_point fileStart{};
        int64_t startDone = 0;   // bytes already there when the file was first seen
        int64_t size = 0;
        // The two lines as last read, and what they said: the module runs
        // many times a second between two changes of its texts.
        std::string fileText;
        std::string progressText;
        FileProgress parsed;
        bool moving = false;
    };
    void Update(plat::HWND window, Direction& direction, Clock::time_point now, bool timeForBytes);
    void Report(Direction& direction, std::string text, Clock::time_point now);
    void SumUpDamage(bool atEnd);
    static void Watch(plat::HWND line);
    static std::vector<std::string> TakeReports(plat::HWND line, size_t& dropped);
    LiveLines lines_;
    bool progress_;
    bool finished_ = false;
    Clock::time_point last_{};
    // Damaged frames: the first few of each second are shown, the rest
    // summed up once a second.
    Clock::time_point damageSecond_{};
    int damageShown_ = 0;     // shown in this second
    int damageHidden_ = 0;    // not shown since the last summary
    int damageTotal_ = 0;     // in the whole transfer
    Direction sending_{"Sending", "Bytes Sent", 116, 117, 118, 0};
    Direction receiving_{"Receiving", "Bytes received", 112, 113, 114, 1};
};

}  // namespace zarvane
