// Progress as plain lines on stderr, for runs without a terminal face and
// for terminal programs that log what their external protocol prints: a
// "Sending: NAME" / "Receiving: NAME" line when a file starts, then
// "Bytes Sent:" / "Bytes received:" with the bytes done, the file's size,
// the rate of the last seconds and the time left, or how long no data has
// come when the line stalls. To a file or pipe these come at most once a
// second; on a terminal each direction's line is drawn over in place. What
// moves comes from the texts the module sets in its status window, taken
// in the order it set them; the rate and the time left from the host's own
// clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window.h"
#include "views/live_lines.h"
#include "views/rate_meter.h"
#include "zarvane/controls.h"
#include "zarvane/status_texts.h"

namespace zarvane {

// A file's announcement: "NAME (N blocks, M bytes)".
using AnnouncedFile = zv::FileAnnouncement;
bool ParseAnnouncement(const std::string& text, AnnouncedFile& file);

// One direction's progress, as its status line and its file's
// announcement tell it.
struct FileProgress {
    std::string name;
    int64_t size = 0;
    int64_t done = 0;       // bytes sent or received
    int64_t answered = 0;   // of those, the bytes the receiver has answered for (all, on the receiving side)
};
// Reads "Block N (M bytes...) C cps" (with "/w:W", W blocks unanswered, on
// the sending side) of the file `file`; false when the line holds no
// progress.
bool ParseBlockLine(const std::string& line, const AnnouncedFile& file, FileProgress& progress);

// "Bytes Sent:     12345/    100000   BPS:11520     ETA 00:07": the
// columns hold at any file size; the time left is h:mm:ss past an hour.
// Without a rate yet (0) the line ends after the size; with `stalledFor`
// it says for how long no data came instead of a rate.
std::string BytesLine(const char* label, const FileProgress& progress, uint64_t bytesPerSecond,
                      std::chrono::seconds stalledFor = std::chrono::seconds(0));

class PlainProgress {
public:
    using Clock = std::chrono::steady_clock;
    // Without `progress`, only the module's reports about files are shown.
    // `inPlace`: `out` is a terminal, where progress lines are drawn over
    // (`columns` wide; 0: as wide as the terminal is at each draw).
    explicit PlainProgress(std::FILE* out, bool progress = true, bool inPlace = false, int columns = 0);
    ~PlainProgress() { Finish(); }
    // Looks at the windows `host` owns; prints what changed since.
    void Show(plat::HWND host) { Show(host, Clock::now()); }
    void Show(plat::HWND host, Clock::time_point now);
    // A message line of its own, above the live progress on a terminal.
    void Print(const std::string& text) { lines_.Print(text); }
    // The transfer is over: what is still to say is said.
    void Finish();

private:
    struct Direction {
        Direction(const char* verbText, const char* labelText, int fileLine, int progressLine, int messageLine,
                  size_t line)
            : verb(verbText), label(labelText), fileId(fileLine), progressId(progressLine), messageId(messageLine),
              slot(line) {}
        const char* verb = "";
        const char* label = "";
        int fileId = 0;
        int progressId = 0;
        int messageId = 0;
        size_t slot = 0;         // its live line
        AnnouncedFile file;      // the file announced last
        bool announced = false;  // a file was announced
        bool fileDone = false;   // it was reported sent or received
        FileProgress progress;   // its figures as the last block line told them
        std::string latest;      // its bytes line as it reads now
        std::string shown;       // the bytes line printed last
        std::string noted;       // the last report printed
        RateMeter meter;         // started at the file's first block line
        Clock::time_point fileStart{};
        int64_t startDone = 0;   // bytes already there at its first block line
    };
    // Every text set since the last look, in its turn.
    void TakeAll(Clock::time_point now);
    void Take(const std::string& text, Direction& direction, int control, Clock::time_point now);
    void Announce(Direction& direction, const AnnouncedFile& file, Clock::time_point now);
    void Figures(Direction& direction, const std::string& line, Clock::time_point now);
    void Report(Direction& direction, std::string text, Clock::time_point now);
    void Draw(Direction& direction, Clock::time_point now, bool timeForBytes);
    void SumUpDamage(bool atEnd);
    LiveLines lines_;
    bool progress_;
    bool finished_ = false;
    bool aborted_ = false;      // "Transfer aborted!" was said: no progress after it
    std::vector<plat::HWND> windows_;   // the module's windows seen, whose texts are taken
    std::string keptText_;          // what it says of keeping files cut short
    Clock::time_point last_{};
    // Damaged frames: the first few of each second are shown, the rest
    // summed up once a second.
    Clock::time_point damageSecond_{};
    int damageShown_ = 0;     // shown in this second
    int damageHidden_ = 0;    // not shown since the last summary
    int damageTotal_ = 0;     // in the whole transfer
    Direction sending_{"Sending", "Bytes Sent", zv::status_control::kOutgoingFile,
                       zv::status_control::kOutgoingProgress, zv::status_control::kOutgoingMessage, 0};
    Direction receiving_{"Receiving", "Bytes received", zv::status_control::kIncomingFile,
                         zv::status_control::kIncomingProgress, zv::status_control::kIncomingMessage, 1};
};

}  // namespace zarvane
