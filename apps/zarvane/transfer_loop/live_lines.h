// Lines of text for a person to read on stderr, where some lines are a
// live figure (a direction's progress). On a terminal each live line is
// drawn over in place, below the lines printed for good; to a file or pipe
// every line, live ones included, is printed whole, as a log reads it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarvane {

class LiveLines {
public:
    LiveLines(std::FILE* out, bool inPlace) : out_(out), inPlace_(inPlace) {}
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
    std::FILE* out_;
    bool inPlace_;
    std::vector<std::string> live_;   // by slot; empty ones are not drawn
    size_t drawn_ = 0;                // live lines on the terminal now, the cursor at the end of the last
};

}  // namespace zarvane
