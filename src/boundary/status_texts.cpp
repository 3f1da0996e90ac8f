/*
 * Prints status lines and parses them back into their fields, so the print format and scan pattern
 * of a pair must change together. Each parser has sscanf count the converted fields and uses %n to
 * learn how far the match got. The finished, counts, totals and announcement parsers refuse text
 * that runs on past the match, while the block parser ignores what follows the rate.
 */
#include "zarvane/status_texts.h"

#include <cinttypes>
#include <algorithm>
#include <cstdio>

namespace zv {

namespace {

std::string Printed(const char* format, auto... args) {
    char text[256];
    int n = std::snprintf(text, sizeof text, format, args...);
    // snprintf returns the length it wanted, which may exceed the buffer, so it is capped at the
    // 255 characters held; an error gives an empty string.
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : std::min<int>(n, sizeof text - 1)));
}

// Whether sscanf's %n reached the end of `text`: the whole text is the line.
bool Whole(const std::string& text, int end) { return end > 0 && static_cast<size_t>(end) == text.size(); }

std::string Totals(const BatchTotals& totals, const char* direction) {
    return Printed("%d %s %s, %" PRId64 " bytes", totals.files, direction, totals.files == 1 ? "File" : "Files",
                   totals.bytes);
}

std::optional<BatchTotals> TotalsOf(const std::string& text, const char* direction) {
    BatchTotals totals;
    char word[16] = {};
    char noun[8] = {};
    int end = 0;
    // The widths leave room for the terminators. %n does not count towards the four, and end stays
    // 0 when " bytes" fails to match, which Whole refuses.
    if (std::sscanf(text.c_str(), "%d %15s %7[^,], %" SCNd64 " bytes%n", &totals.files, word, noun, &totals.bytes,
                    &end) != 4)
        return std::nullopt;
    if (!Whole(text, end) || std::string(word) != direction) return std::nullopt;
    // The noun must agree with the count: "1 Files" and "2 File" are both refused.
    if (std::string(noun) != (totals.files == 1 ? "File" : "Files")) return std::nullopt;
    return totals;
}

}  // namespace

std::string FormatFinishedLine(const FinishedLine& line) {
    return Printed("Zarvane finished! (t:%d r:%d)  Exit code = %d", line.sent, line.received, line.exitCode);
}

std::optional<FinishedLine> ParseFinishedLine(const std::string& text) {
    FinishedLine line;
    int end = 0;
    // A blank in the pattern matches any run of white space, even none, so an accepted line may be
    // spaced differently from a printed one.
    if (std::sscanf(text.c_str(), "Zarvane finished! (t:%d r:%d)  Exit code = %d%n", &line.sent, &line.received,
                    &line.exitCode, &end) != 3 ||
        !Whole(text, end))
        return std::nullopt;
    return line;
}

std::string FormatCountsLine(const CountsLine& line) {
    return Printed("Directories: t:%d r:%d; entries announced: %d, taken: %d", line.sentDirectories,
                   line.receivedDirectories, line.announced, line.taken);
}

std::optional<CountsLine> ParseCountsLine(const std::string& text) {
    CountsLine line;
    int end = 0;
    if (std::sscanf(text.c_str(), "Directories: t:%d r:%d; entries announced: %d, taken: %d%n",
                    &line.sentDirectories, &line.receivedDirectories, &line.announced, &line.taken, &end) != 4 ||
        !Whole(text, end))
        return std::nullopt;
    return line;
}

std::string FormatAnnouncementCounts(unsigned blocks, int64_t size) {
    return Printed(" (%u blocks, %" PRId64 " bytes)", blocks, size);
}

std::optional<FileAnnouncement> ParseFileAnnouncement(const std::string& text) {
    // The last " (" is taken because a name may hold one itself: "notes (2).txt (3 blocks, 300
    // bytes)" yields "notes (2).txt". At position 0 there would be no name.
    size_t open = text.rfind(" (");
    if (open == std::string::npos || open == 0 || text.rfind("Not allowed to", 0) == 0) return std::nullopt;
    FileAnnouncement file;
    int end = 0;
    if (std::sscanf(text.c_str() + open, " (%u blocks, %" SCNd64 " bytes)%n", &file.blocks, &file.size, &end) != 2)
        return std::nullopt;
    // If the closing text did not match, end is still 0 and the lengths differ, so the line is
    // refused.
    if (open + static_cast<size_t>(end) != text.size() || file.size < 0) return std::nullopt;
    file.name = text.substr(0, open);
    return file;
}

std::string FormatBlockLine(const BlockLine& line) {
    // The form with an unanswered count ends in a carriage return, the other in a blank; the
    // parser looks at neither.
    if (line.unanswered)
        return Printed("Block %u (%" PRId64 " bytes/w:%d) %u cps\r", line.block, line.bytes, *line.unanswered,
                       line.cps);
    return Printed("Block %u (%" PRId64 " bytes) %u cps ", line.block, line.bytes, line.cps);
}

std::optional<BlockLine> ParseBlockLine(const std::string& text) {
    BlockLine line;
    int at = 0;
    // Stops before the part where the two forms differ. Without " bytes", at stays 0, rest is the
    // whole line and the last scan fails on "Block".
    if (std::sscanf(text.c_str(), "Block %u (%" SCNd64 " bytes%n", &line.block, &line.bytes, &at) != 2)
        return std::nullopt;
    const char* rest = text.c_str() + at;
    int unanswered = 0;
    int after = 0;
    // The count is optional: when this scan fails, rest stays put and the next one expects the
    // closing bracket there.
    if (std::sscanf(rest, "/w:%d%n", &unanswered, &after) == 1) {
        line.unanswered = unanswered;
        rest += after;
    }
    if (std::sscanf(rest, ") %u cps%n", &line.cps, &after) != 1) return std::nullopt;
    return line;
}

std::string FormatIncomingTotals(const BatchTotals& totals) { return Totals(totals, "InComing"); }
std::optional<BatchTotals> ParseIncomingTotals(const std::string& text) { return TotalsOf(text, "InComing"); }
std::string FormatOutgoingTotals(const BatchTotals& totals) { return Totals(totals, "OutGoing"); }
std::optional<BatchTotals> ParseOutgoingTotals(const std::string& text) { return TotalsOf(text, "OutGoing"); }

}  // namespace zv
