// A pseudo-terminal for the renderer's tests: the renderer opens the slave
// side by its path; the test reads what curses wrote from the master side
// and types into it.
#pragma once

#include <string>

namespace zarvane::test {

class PtyTerminal {
public:
    // A 80x24 terminal of type xterm-256color (set in TERM).
    PtyTerminal(int columns = 80, int rows = 24);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    // An open descriptor of the slave side, to read its modes.
    int slave() const { return slave_; }
    // Types into the terminal.
    void Type(const std::string& bytes) const;
    // Reads what the terminal received until `text` is among it or a few
    // seconds have passed; everything read so far.
    const std::string& ReadUntil(const std::string& text);
    const std::string& output() const { return output_; }
    void ClearOutput() { output_.clear(); }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string output_;
};

}  // namespace zarvane::test
