/*
 * Provides the two faces of a transfer behind one interface. The plain view passes messages and
 * window changes straight on to its progress lines on stderr. The screen view draws on the
 * terminal and serves its keys, both after each slice and during waits, and holds messages back
 * until it is destroyed, when they go to stderr. Should the terminal hang up, it stops drawing and
 * reading while the transfer goes on.
 */
#include "views/transfer_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "pictures/picture_window.h"
#include "views/plain_progress.h"
#include "transfer_loop/termination.h"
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
    // Lines are drawn over only when progress is wanted and stderr is a terminal; into a file or
    // pipe they follow one another.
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
        // The screen goes first, so the messages are printed after it has closed and not while it
        // is still drawing. The picture must outlive it: the screen holds a bare pointer to it,
        // and it is asked below whether it found room.
        screen_.reset();
        if (picture_ && picture_->hadNoRoom()) {
            messages_.push_back("zarvane: the terminal had no room to show the picture " + ShownText(picture_->name()) +
                                " (it needs " + std::to_string(kPanelMinColumns + 1) +
                                " columns beside the windows or " + std::to_string(kPanelMinRows + 1) +
                                " rows below them)");
        }
        for (const std::string& text : messages_) PrintMessage(text);
    }
    // Kept as it came; PrintMessage makes it fit to show when the view closes.
    void Message(const std::string& text) override { messages_.push_back(text); }
    void Update(plat::HWND) override { Serve(); }
    void WhileWaiting() override { Serve(); }
    // After a hang-up there are no keys to wait for, so the host's waits no longer watch the
    // terminal.
    int InputFd() const override { return hungUp_ ? -1 : screen_->InputFd(); }
    void ShowPictures(const GifViewer& viewer) override {
        picture_ = std::make_unique<PictureWindow>(viewer);
        screen_->SetSidePanel(picture_.get());
    }
    void AfterTransfer() override {
        // Without a terminal no key could come, and without a wanted picture there is nothing to
        // hold the program for. The wait below is cut into 100 ms turns, so a termination signal
        // is noticed soon and the screen is still redrawn.
        if (!picture_ || hungUp_ || !picture_->Wanted()) return;
        picture_->AskForKey();
        screen_->RenderNow();
        while (TerminationSignal() == 0 && !screen_->WaitForAnyKey(kKeyWaitMs)) screen_->Render();
    }

private:
    void Serve() {
        // Once set, `hungUp_` stays set: the screen is neither read nor drawn again.
        if (!hungUp_ && !screen_->HandleInput()) {
            // The terminal went away: the transfer goes on without a face.
            hungUp_ = true;
        }
        if (!hungUp_) screen_->Render();
    }
    static constexpr int kKeyWaitMs = 100;
    std::unique_ptr<PictureWindow> picture_;   // removed from the screen before it goes
    std::unique_ptr<TerminalScreen> screen_;
    std::vector<std::string> messages_;
    bool hungUp_ = false;
};

}  // namespace

std::unique_ptr<TransferView> MakePlainView(bool progress) { return std::make_unique<PlainView>(progress); }

std::unique_ptr<TransferView> MakeScreenView(std::function<void()> pressCancel, std::function<void()> serveLine,
                                             std::string& error) {
    // Opened by its own path, so the screen does not depend on where stdin and stdout lead.
    auto screen = TerminalScreen::Open("/dev/tty", &error);
    if (!screen) return nullptr;
    return std::make_unique<ScreenView>(std::move(screen), std::move(pressCancel), std::move(serveLine));
}

bool TerminalFitsStatusWindow() {
    // The status window is 79 x 26 cells; below 80 x 27 it takes its
    // compact form, which fits 80 x 24 (the window tests hold it to that).
    winsize size{};
    // Fails when stderr is no terminal, for example sent to a file; the answer is then no.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return false;
    return size.ws_col >= 80 && size.ws_row >= 24;
}

}  // namespace zarvane
