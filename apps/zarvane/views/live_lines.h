// Lines of text for a person to read on stderr, where some lines are a
// live figure (a direction's progress). On a terminal each live line is
// drawn over in place, below the lines printed for good, and made to fit
// the terminal's width as it is at each draw: a line that wrapped would
// scroll a new row at every redraw. To a file or pipe every line, live
// ones included, is printed whole, as a log reads it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarvane {

class LiveLines {
public:
    // `columns`, for tests: the terminal's width instead of asking it.
    LiveLines(std::FILE* out, bool inPlace, int columns = 0) : out_(out), inPlace_(inPlace), fixedColumns_(columns) {}
    ~LiveLines() { Leave(); }
    LiveLines(const LiveLines&) = delete;
    LiveLines& operator=(const LiveLines&) = delete;

    bool inPlace() const { return inPlace_; }
    // A line printed for good (above the live ones on a terminal).
    void Print(const std::string& text);
    // Live line `slot` now reads `text`: drawn over in place, or printed.
    void Set(size_t slot, const std::string& text);
    // The live lines stay on the terminal as they read last; the next
    // output starts below them.
    void Leave();

private:
    void Erase();
    void Draw();
    int Columns() const;
    std::FILE* out_;
    bool inPlace_;
    int fixedColumns_;
    std::vector<std::string> live_;   // by slot; empty ones are not drawn
    size_t drawn_ = 0;                // live lines on the terminal now, the cursor at the end of the last
    int drawnColumns_ = 0;            // the terminal's width when they were drawn
};

// `text` in at most `columns` - 1 cells (the last column left free, where
// some terminals wrap at once): runs of blanks squeezed to one first, then
// cut. Unchanged when `columns` is 0 (no width known) or it fits.
std::string FitToWidth(const std::string& text, int columns);

}  // namespace zarvane
