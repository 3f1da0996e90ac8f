/*
 * Runs a curses screen on a terminal device: Open prepares the device and curses, Show draws
 * frames, and ReadKey turns curses input into TerminalKey values. Show keeps the last frame and
 * redraws only differing cells, unless Size or Invalidate has asked for a full redraw. One display
 * can be open at a time, tracked by a file-wide pointer that the exit hook also reads. Closing
 * ends curses first, then puts back the terminal modes saved at the start.
 */
#include "curses_display.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <utility>

#include <curses.h>

#include "colour_palette.h"
#include "terminal_restore.h"

namespace zarvane {

namespace {

// Long enough for a key's sequence to arrive whole, short enough that a
// lone Escape feels immediate.
constexpr int kEscapeDelayMs = 25;

// Not owning: Open sets it last and the destructor clears it, so it is null whenever no display is
// in use.
CursesDisplay* openDisplay = nullptr;

void EndCursesAtExit() {
    if (openDisplay) endwin();
}

// Cells hold code points; curses needs a character set that has them all.
void UseUtf8Characters() {
    // The environment's character set is kept if it is UTF-8, else C.UTF-8 is tried. This has to
    // happen before newterm, because curses takes its character handling from the locale.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// tigetstr gives null for an absent capability and -1 for a name that is no string capability.
// Both become an empty string, so results can be joined without checks. It reads the current
// terminal's description, so newterm must have succeeded.
std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    if (!value || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

// What leaves full-screen mode: keypad off, the normal screen back, the
// cursor shown, attributes off.
std::string UndoSequence() {
    return Capability("rmkx") + Capability("rmcup") + Capability("cnorm") + Capability("sgr0");
}

TerminalKey::Kind KindOf(wint_t key) {
    using Kind = TerminalKey::Kind;
    switch (key) {
        case KEY_UP: return Kind::Up;
        case KEY_DOWN: return Kind::Down;
        case KEY_LEFT: return Kind::Left;
        case KEY_RIGHT: return Kind::Right;
        case KEY_HOME: return Kind::Home;
        case KEY_END: return Kind::End;
        case KEY_DC: return Kind::Delete;
        case KEY_BTAB: return Kind::BackTab;
        case KEY_BACKSPACE: return Kind::Backspace;
        case KEY_ENTER: return Kind::Enter;
        case KEY_RESIZE: return Kind::Resize;
        default: return Kind::Unknown;
    }
}

// A character that does not take exactly one column would shift the rest
// of the row.
wchar_t Displayable(char32_t ch) {
    // wcwidth gives 2 for wide characters, 0 for combining marks and -1 for control characters;
    // all of these become a question mark.
    const auto wide = static_cast<wchar_t>(ch);
    return wcwidth(wide) == 1 ? wide : L'?';
}

}  // namespace

struct CursesDisplay::Curses {
    SCREEN* screen = nullptr;
    FILE* out = nullptr;   // owns the device's descriptor
    FILE* in = nullptr;    // owns a duplicate of it
    termios saved{};       // the modes found at the start
    int colours = 0;       // 0 without colours, else 8 or 16
    int pairLimit = 0;     // COLOR_PAIRS
    std::map<std::pair<int, int>, short> pairs;  // colour numbers to their pair

    // The screen goes before the streams it reads and writes. This does not call endwin, so
    // whoever drops a started screen must do that first.
    ~Curses() {
        if (screen) delscreen(screen);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
    }

    short PairFor(TerminalColours c) {
        // Numbers start at 1 because pair 0 is the terminal's default. With a limit of 64, the
        // 63rd combination gets pair 63 and the 64th falls back to 0. The fallback is stored too,
        // so init_pair is not tried again for that combination.
        auto [it, added] = pairs.try_emplace({c.fg, c.bg}, static_cast<short>(pairs.size() + 1));
        if (added && (it->second >= pairLimit || init_pair(it->second, static_cast<short>(c.fg), static_cast<short>(c.bg)) == ERR)) {
            it->second = 0;
        }
        return it->second;
    }

    void Put(int x, int y, const plat::Cell& cell) {
        const wchar_t text[2] = {Displayable(cell.ch), L'\0'};
        attr_t attributes = A_NORMAL;
        short pair = 0;
        if (cell.fg != kTerminalDefaultColour || cell.bg != kTerminalDefaultColour) {
            if (colours) {
                pair = PairFor(MapColours(cell.fg, cell.bg, colours));
            } else if (ShowsInverted(cell.fg, cell.bg)) {
                attributes = A_REVERSE;
            }
        }
        // A label's mnemonic letter.
        if (cell.underline) attributes |= A_UNDERLINE;
        cchar_t shown{};
        setcchar(&shown, text, attributes, pair, nullptr);
        // The bottom-right cell cannot move the cursor on; curses still draws it.
        mvwadd_wch(stdscr, y, x, &shown);
    }
};

std::unique_ptr<CursesDisplay> CursesDisplay::Open(const std::string& device, std::string& error) {
    if (openDisplay) {
        error = "a terminal screen is open already";
        return nullptr;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!isatty(fd)) {
        close(fd);
        error = device + " is not a terminal";
        return nullptr;
    }
    auto curses = std::make_unique<Curses>();
    // Read before newterm, which changes the modes; the destructor puts these back.
    tcgetattr(fd, &curses->saved);
    curses->out = fdopen(fd, "w");
    // Once fdopen succeeds the stream owns the descriptor, and the Curses destructor closes it on
    // every later return.
    if (!curses->out) close(fd);
    const int inFd = curses->out ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    curses->in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
    if (!curses->in) {
        if (inFd >= 0) close(inFd);
        error = "cannot use " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    UseUtf8Characters();
    CatchFatalSignals();
    curses->screen = newterm(nullptr, curses->out, curses->in);
    const char* type = std::getenv("TERM");
    if (!curses->screen) {
        DisarmTerminalRestore();
        error = std::string("unknown terminal type '") + (type ? type : "") + "'";
        return nullptr;
    }
    set_term(curses->screen);
    if (Capability("cup").empty()) {
        // The screen has started by now, so full-screen mode must be left before the early return.
        endwin();
        DisarmTerminalRestore();
        error = std::string("terminal type '") + (type ? type : "") + "' cannot move the cursor";
        return nullptr;
    }
    raw();
    noecho();
    // Keeps Return arriving as a carriage return instead of a newline.
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // Makes wget_wch return ERR at once when no key is there, which ReadKey reports as no key.
    nodelay(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    // Clicks where the terminal reports them; a press is a click at once.
    mousemask(BUTTON1_PRESSED, nullptr);
    mouseinterval(0);
    curs_set(0);
    if (has_colors() && start_color() == OK) {
        use_default_colors();
        // A terminal with 256 colours still uses 16, the size of the standard palette.
        curses->colours = COLORS >= 16 ? 16 : 8;
        curses->pairLimit = COLOR_PAIRS;
    }
    // Needs the started screen, since UndoSequence looks up its capabilities.
    ArmTerminalRestore(fd, curses->saved, UndoSequence(), &EndCursesAtExit);
    std::unique_ptr<CursesDisplay> display(new CursesDisplay(fd, std::move(curses)));
    openDisplay = display.get();
    return display;
}

CursesDisplay::CursesDisplay(int fd, std::unique_ptr<Curses> curses) : fd_(fd), curses_(std::move(curses)) {}

CursesDisplay::~CursesDisplay() {
    DisarmTerminalRestore();
    // endwin acts on the current screen, so this one is selected first. The descriptor is still
    // open for tcsetattr, as curses_ is destroyed only after this body.
    set_term(curses_->screen);
    endwin();
    tcsetattr(fd_, TCSANOW, &curses_->saved);
    openDisplay = nullptr;
}

void CursesDisplay::Size(int& columns, int& rows) {
    winsize size{};
    // A failed call or a zero dimension leaves the size curses already has.
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
        (size.ws_col != COLS || size.ws_row != LINES)) {
        resize_term(size.ws_row, size.ws_col);
        redrawAll_ = true;
    }
    columns = COLS;
    rows = LINES;
}

void CursesDisplay::Show(const TerminalFrame& frame) {
    const bool all = redrawAll_ || frame.width != shown_.width || frame.height != shown_.height;
    // The terminal may hold anything after a resize or a garbled screen.
    if (all) clearok(stdscr, TRUE);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const plat::Cell cell = frame.At(x, y);
            // When the sizes differ, the first test holds and shown_ is not read, so its bounds
            // are respected.
            if (all || !(cell == shown_.At(x, y))) curses_->Put(x, y, cell);
        }
    }
    if (frame.cursorShown) {
        curs_set(1);
        // Placed after the cells, because drawing each one moves the cursor. Curses takes the row
        // first.
        wmove(stdscr, frame.cursorY, frame.cursorX);
    } else {
        curs_set(0);
    }
    wrefresh(stdscr);
    shown_ = frame;
    redrawAll_ = false;
}

void CursesDisplay::Invalidate() { redrawAll_ = true; }

std::optional<TerminalKey> CursesDisplay::ReadKey() {
    wint_t key = 0;
    const int status = wget_wch(stdscr, &key);
    if (status == ERR) return std::nullopt;
    // The status has to be checked along with the value: 258 is KEY_DOWN as a key code, but the
    // letter U+0102 as a character.
    if (status == KEY_CODE_YES && key == KEY_MOUSE) {
        MEVENT event{};
        // Other mouse events yield Unknown, not an empty result, so a caller reading until nothing
        // is left does not stop early.
        if (getmouse(&event) != OK || !(event.bstate & BUTTON1_PRESSED)) return TerminalKey{TerminalKey::Kind::Unknown};
        return TerminalKey{TerminalKey::Kind::Click, 0, event.x, event.y};
    }
    if (status == KEY_CODE_YES) return TerminalKey{KindOf(key), 0};
    return TerminalKey{TerminalKey::Kind::Char, static_cast<char32_t>(key)};
}

// Polls the device alone, so input curses has already taken in does not count; read keys until
// none is left before waiting. An interrupted poll counts as no input.
bool CursesDisplay::WaitForInput(int milliseconds) const {
    pollfd input{fd_, POLLIN, 0};
    return poll(&input, 1, milliseconds) > 0 && (input.revents & POLLIN);
}

bool CursesDisplay::HungUp() const {
    pollfd input{fd_, POLLIN, 0};
    // poll reports these three conditions even though only POLLIN is asked for, and the zero
    // timeout makes it return at once.
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int CursesDisplay::Colours() const { return curses_->colours; }

}  // namespace zarvane
