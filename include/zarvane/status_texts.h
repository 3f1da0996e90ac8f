// The texts the host reads from the module, each written here once as a
// pair: the module formats it with the one, the host parses it with the
// other. A change to a text is a change to both sides, made in one place
// and held together by the round-trip tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zv {

// The module's final message to the host:
// "Zarvane finished! (t:2 r:1)  Exit code = 0".
struct FinishedLine {
    int sent = 0;        // files sent
    int received = 0;    // files received
    int exitCode = 0;
};
std::string FormatFinishedLine(const FinishedLine& line);
std::optional<FinishedLine> ParseFinishedLine(const std::string& text);

// The message just before it, with what the final line leaves out:
// "Directories: t:6 r:0; entries announced: 3, taken: 2".
struct CountsLine {
    int sentDirectories = 0;
    int receivedDirectories = 0;
    int announced = 0;   // entries the remote announced (files, segments, directories)
    int taken = 0;       // of those, the ones taken here
};
std::string FormatCountsLine(const CountsLine& line);
std::optional<CountsLine> ParseCountsLine(const std::string& text);

// A file's line in its direction's box: "NAME (N blocks, M bytes)". The
// module may shorten the name to fit the line; the counts stay whole.
struct FileAnnouncement {
    std::string name;
    unsigned blocks = 0;
    int64_t size = 0;
};
// The counts that follow the name: " (N blocks, M bytes)".
std::string FormatAnnouncementCounts(unsigned blocks, int64_t size);
// Also refuses a report that merely ends in parentheses ("Not allowed to ...").
std::optional<FileAnnouncement> ParseFileAnnouncement(const std::string& text);

// A file's progress line: "Block N (M bytes) C cps " on the receiving side,
// "Block N (M bytes/w:W) C cps\r" on the sending side, W blocks unanswered.
// What the status line shows may carry more after the rate.
struct BlockLine {
    unsigned block = 0;
    int64_t bytes = 0;             // bytes through the block
    std::optional<int> unanswered; // the sending side's blocks in flight
    unsigned cps = 0;
};
std::string FormatBlockLine(const BlockLine& line);
std::optional<BlockLine> ParseBlockLine(const std::string& text);

// A direction's totals at the top of its box: "2 InComing Files, 5000 bytes"
// and "1 OutGoing File, 300 bytes".
struct BatchTotals {
    int files = 0;
    int64_t bytes = 0;
};
std::string FormatIncomingTotals(const BatchTotals& totals);
std::optional<BatchTotals> ParseIncomingTotals(const std::string& text);
std::string FormatOutgoingTotals(const BatchTotals& totals);
std::optional<BatchTotals> ParseOutgoingTotals(const std::string& text);

}  // namespace zv
