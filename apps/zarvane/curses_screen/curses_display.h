// The one place that talks to curses: a screen opened on a terminal
// device, frames drawn where they changed, the cursor, and the keys.
//
// Curses runs on its own descriptor of the device (never on the program's
// stdin and stdout, which may carry the serial line), in raw mode: Ctrl-C
// arrives as a key, not as a signal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "key_decoder.h"
#include "window_compositor.h"

namespace zarvane {

class CursesDisplay {
public:
    // Null with the reason in `error`: the device cannot be opened or is
    // no terminal, the terminal type ($TERM) is unknown or cannot move the
    // cursor, or another display is open in this process.
    static std::unique_ptr<CursesDisplay> Open(const std::string& device, std::string& error);
    ~CursesDisplay();
    CursesDisplay(const CursesDisplay&) = delete;
    CursesDisplay& operator=(const CursesDisplay&) = delete;

    int InputFd() const { return fd_; }
    // The terminal's size now; a change since the last call makes the next
    // Show draw everything.
    void Size(int& columns, int& rows);
    // Draws the cells that differ from the frame shown last, places the
    // cursor, and refreshes.
    void Show(const TerminalFrame& frame);
    // The next Show draws everything, over whatever the screen holds.
    void Invalidate();
    // The next key, without waiting (beyond the short wait that tells an
    // Escape from the start of a key's sequence).
    std::optional<TerminalKey> ReadKey();
    // Waits up to `milliseconds` for input; true when some is there.
    bool WaitForInput(int milliseconds) const;
    // The terminal went away (its line hung up).
    bool HungUp() const;
    // The colours cells are shown in: 16, 8, or 0 for none.
    int Colours() const;

private:
    struct Curses;
    CursesDisplay(int fd, std::unique_ptr<Curses> curses);
    int fd_;
    std::unique_ptr<Curses> curses_;
    TerminalFrame shown_;   // what the terminal shows now
    bool redrawAll_ = true;
};

}  // namespace zarvane
