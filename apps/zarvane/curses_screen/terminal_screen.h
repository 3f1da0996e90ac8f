// The windows on a real terminal, and the keyboard back to them: what the
// host uses when a person watches the transfer.
//
// Principles of operation. Every visible top-level window (the module's
// status window, the chat window over it, message boxes, the settings
// dialog and its About box) draws into its own cells; Render stacks them
// on the terminal - one cell per 4x8 dialog units, placed as
// screen_layout.h says - and sends curses only the cells that changed.
// HandleInput reads the keys and delivers each to the active window, the
// topmost one, through the platform's keyboard (keyboard.h, dialog_keys.h):
// Tab, Shift-Tab and the arrows move the focus, Return and Space press
// buttons, Alt+letter (Escape then the letter) presses the control marked
// "&letter", Escape alone sends the dialog IDCANCEL, and typed characters
// go to the focused edit.
//
// The chat window, when open, is the topmost window, so keys go to it:
// the focus moves into its OutGoing box, whose subclass hands each key to
// the chat. Escape there ends the chat, as the box keeps Escape and Return
// for itself; Tab reaches End Chat and Pager, and Alt+E / Alt+P press them
// from anywhere in the window. The status window gets keys again when the
// chat window has closed.
//
// Message boxes and modal dialogs run nested loops; while they wait, each
// turn renders, reads keys and calls `onIdle`, so the host can keep the
// line served.
//
// The terminal is left as it was found: by the destructor, and (see
// terminal_restore.h) on exit() and fatal signals.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "key_decoder.h"
#include "window_compositor.h"

namespace zarvane {

class CursesDisplay;
class SidePanel;

class TerminalScreen {
public:
    // Opens the terminal at `device` (its own descriptor, never stdin or
    // stdout) with the terminal type $TERM, and installs the message box
    // handler and the modal idle hook of the platform. Null when the
    // terminal cannot be used, with the reason in `error`; one screen at a
    // time per process. Sets the process's LC_CTYPE to the environment's
    // locale, or C.UTF-8 when that is not UTF-8.
    static std::unique_ptr<TerminalScreen> Open(const std::string& device = "/dev/tty", std::string* error = nullptr);
    // Removes the handlers and restores the terminal.
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Readable when keys wait: for the host's poll.
    int InputFd() const;
    // Draws what changed, at most 20 times a second; a call sooner does
    // nothing, so the host may call it on every turn of its loop.
    void Render();
    // Draws now.
    void RenderNow();
    // Reads every key waiting and acts on it; never waits for keys to
    // come. False once the terminal has hung up.
    bool HandleInput();
    // Waits up to `milliseconds` for a key, which no window gets; true
    // once one came (a resize or Ctrl-L is acted on, and is no key) or the
    // terminal has hung up.
    bool WaitForAnyKey(int milliseconds);

    // Shows `panel` (or none, with null) beside the windows, as
    // side_panel.h says; it must outlive the screen or be removed first.
    void SetSidePanel(SidePanel* panel) { panel_ = panel; }

    // Ctrl-C (the terminal is in raw mode, so no SIGINT comes from the
    // keyboard). The host presses the status window's Cancel.
    std::function<void()> onInterrupt;
    // Called on each turn (about every 10 ms) of a message box or modal
    // dialog: serve the line here. It must not call into the module, which
    // may be what opened the box.
    std::function<void()> onIdle;

private:
    explicit TerminalScreen(std::unique_ptr<CursesDisplay> display);
    void Act(const std::vector<KeyAction>& actions);
    // One turn of a modal loop; false once nothing more can come.
    bool ModalTurn();

    std::unique_ptr<CursesDisplay> display_;
    WindowCompositor compositor_;
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point lastFrame_{};
    SidePanel* panel_ = nullptr;
    plat::SIZE windowsPart_;  // the part of the terminal the windows had in the last frame
};

}  // namespace zarvane
