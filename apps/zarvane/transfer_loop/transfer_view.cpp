/*
 * Provides two faces for a transfer: lines on stderr, or a status screen on the terminal. The
 * plain one passes messages and updates straight to PlainProgress. The screen one handles input
 * and redraws whenever it is updated or waited on, and holds messages back until the screen has
 * closed.
 */
#include "transfer_loop/transfer_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "transfer_loop/plain_progress.h"
#include "shown_text.h"
#include "terminal_screen.h"

namespace zarvane {

namespace {

// A message of the module may carry names from the remote: shown, never
// obeyed by the terminal. Its own line ends stay.
std::string MessageText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return ShownText(text, true);
}

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s\n", MessageText(text).c_str()); }

class PlainView : public TransferView {
public:
    // Drawing in place needs both progress wanted and a terminal on stderr; into a file or pipe it
    // stays off.
    explicit PlainView(bool progress) : lines_(stderr, progress, progress && isatty(STDERR_FILENO)) {}
    ~PlainView() override { lines_.Finish(); }
    void Message(const std::string& text) override { lines_.Print(MessageText(text)); }
    void Update(plat::HWND host) override { lines_.Show(host); }

private:
    PlainProgress lines_;
};

class ScreenView : public TransferView {
public:
    ScreenView(std::unique_ptr<TerminalScreen> screen, std::function<void()> pressCancel,
               std::function<void()> serveLine)
        : screen_(std::move(screen)) {
        screen_->onInterrupt = std::move(pressCancel);
        screen_->onIdle = std::move(serveLine);
    }
    ~ScreenView() override {
        // The screen goes first, so the messages held back are printed after it has closed, in the
        // order they came.
        screen_.reset();
        for (const std::string& text : messages_) PrintMessage(text);
    }
    // Kept as it came; PrintMessage trims it and makes it fit to show at the end.
    void Message(const std::string& text) override { messages_.push_back(text); }
    void Update(plat::HWND) override { Serve(); }
    void WhileWaiting() override { Serve(); }
    // After a hang-up there is no descriptor to wait on, so -1.
    int InputFd() const override { return hungUp_ ? -1 : screen_->InputFd(); }

private:
    // Once HandleInput has returned false, neither input nor drawing is tried again, not even the
    // Render of that same call. Messages are still collected.
    void Serve() {
        if (!hungUp_ && !screen_->HandleInput()) {
            // The terminal went away: the transfer goes on without a face.
            hungUp_ = true;
        }
        if (!hungUp_) screen_->Render();
    }
    std::unique_ptr<TerminalScreen> screen_;
    std::vector<std::string> messages_;
    bool hungUp_ = false;
};

}  // namespace

std::unique_ptr<TransferView> MakePlainView(bool progress) { return std::make_unique<PlainView>(progress); }

std::unique_ptr<TransferView> MakeScreenView(std::function<void()> pressCancel, std::function<void()> serveLine,
                                             std::string& error) {
    auto screen = TerminalScreen::Open("/dev/tty", &error);
    // On failure neither callback is kept or called, and `error` was handed to Open to fill.
    if (!screen) return nullptr;
    return std::make_unique<ScreenView>(std::move(screen), std::move(pressCancel), std::move(serveLine));
}

bool TerminalFitsStatusWindow() {
    // The status window is 79 x 26 cells inside its frame's screen.
    winsize size{};
    // Fails when stderr is no terminal, which counts as not fitting.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return false;
    // One column and one row more than the window: 80 x 24 is wide enough but too low, so false.
    return size.ws_col >= 80 && size.ws_row >= 27;
}

}  // namespace zarvane
