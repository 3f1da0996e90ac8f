/*
 * Joins the display, the window compositor and the key decoder into one screen. Output goes from
 * the compositor, with the side panel when it has something to show, to the display; input goes
 * from the display through the decoder to Act, which passes strokes and clicks to the windows,
 * redraws, or calls the host. Modal loops take the same path through the hook that Open installs,
 * and windowsPart_ carries the last frame's layout over to mouse clicks.
 */
#include "terminal_screen.h"

#include <algorithm>

#include "curses_display.h"
#include "message_box_dialog.h"
#include "side_panel.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"

namespace zarvane {

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(50);
constexpr int kModalWaitMs = 10;

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::Open(const std::string& device, std::string* error) {
    std::string reason;
    std::unique_ptr<CursesDisplay> display = CursesDisplay::Open(device, reason);
    if (!display) {
        if (error) *error = reason;
        return nullptr;
    }
    std::unique_ptr<TerminalScreen> screen(new TerminalScreen(std::move(display)));
    TerminalScreen* self = screen.get();
    plat::SetMessageBoxHandler(&ShowMessageBoxDialog);
    // The hook holds a bare pointer, which stays good wherever the unique_ptr moves; the
    // destructor removes the hook before the members go.
    plat::SetModalIdleHook([self] { return self->ModalTurn(); });
    return screen;
}

TerminalScreen::TerminalScreen(std::unique_ptr<CursesDisplay> display) : display_(std::move(display)) {}

TerminalScreen::~TerminalScreen() {
    plat::SetModalIdleHook({});
    plat::SetMessageBoxHandler({});
}

int TerminalScreen::InputFd() const { return display_->InputFd(); }

void TerminalScreen::Render() {
    if (std::chrono::steady_clock::now() - lastFrame_ < kFrameInterval) return;
    RenderNow();
}

void TerminalScreen::RenderNow() {
    lastFrame_ = std::chrono::steady_clock::now();
    int columns = 0;
    int rows = 0;
    display_->Size(columns, rows);
    // The whole terminal, unless ComposeWithPanel narrows it.
    windowsPart_ = {columns, rows};
    display_->Show(panel_ && panel_->Wanted()
                       ? ComposeWithPanel(compositor_, *panel_, columns, rows, display_->Colours(), windowsPart_)
                       : compositor_.Compose(columns, rows));
}

bool TerminalScreen::HandleInput() {
    while (std::optional<TerminalKey> key = display_->ReadKey()) Act(decoder_.Feed(*key));
    Act(decoder_.Flush());
    return !display_->HungUp();
}

// Reads on after the first key until none waits, so the rest of a burst does not reach a window
// later. Other keys skip the decoder, so an Escape counts at once.
bool TerminalScreen::WaitForAnyKey(int milliseconds) {
    display_->WaitForInput(milliseconds);
    bool pressed = false;
    while (std::optional<TerminalKey> key = display_->ReadKey()) {
        if (key->kind == TerminalKey::Kind::Resize || (key->kind == TerminalKey::Kind::Char && key->ch == 0x0C)) {
            Act(decoder_.Feed(*key));
        } else {
            pressed = true;
        }
    }
    return pressed || display_->HungUp();
}

void TerminalScreen::Act(const std::vector<KeyAction>& actions) {
    for (const KeyAction& action : actions) {
        switch (action.kind) {
            // Delivering a stroke can open a modal box, whose loop re-enters HandleInput through
            // ModalTurn before this call returns.
            case KeyAction::Kind::Stroke: plat::DeliverKeyStroke(action.stroke); break;
            case KeyAction::Kind::Interrupt:
                if (onInterrupt) onInterrupt();
                break;
            case KeyAction::Kind::Redraw:
                display_->Invalidate();
                compositor_.RepaintAll();
                RenderNow();
                break;
            case KeyAction::Kind::Resize: RenderNow(); break;
            case KeyAction::Kind::Click:
                // Where the last frame put the windows: beside a picture
                // they have only part of the terminal.
                compositor_.Click(windowsPart_.cx, windowsPart_.cy, action.x, action.y);
                break;
        }
    }
}

bool TerminalScreen::ModalTurn() {
    Render();
    display_->WaitForInput(kModalWaitMs);
    // After a hang-up the host's idle call is skipped, and false reports that no more keys can
    // come.
    if (!HandleInput()) return false;
    if (onIdle) onIdle();
    return true;
}

}  // namespace zarvane
