// What the person running a transfer sees: plain lines on stderr, or the
// module's own windows drawn on the terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"
#include "pictures/gif_viewer.h"

namespace zarvane {

class TransferView {
public:
    virtual ~TransferView() = default;
    // A message of the module, each once.
    virtual void Message(const std::string& text) = 0;
    // After each slice of the transfer: what changed in the windows `host`
    // owns, and the keys the person pressed.
    virtual void Update(plat::HWND host) = 0;
    // While the module waits inside a slice: the same, so the screen stays
    // alive through long waits.
    virtual void WhileWaiting() {}
    // A descriptor that wakes the host's waits (keys), or -1.
    virtual int InputFd() const { return -1; }
    // Shows the pictures `viewer` takes while they arrive, where the view
    // can; `viewer` outlives the view.
    virtual void ShowPictures(const GifViewer& viewer) { (void)viewer; }
    // The transfer is over. A view that shows a picture keeps it until a
    // key is pressed (or the terminal hangs up, or a signal ends the program).
    virtual void AfterTransfer() {}
};

// Messages and the module's reports about files on stderr, and unless
// `progress` is off, progress lines.
std::unique_ptr<TransferView> MakePlainView(bool progress);

// The module's windows on the terminal (/dev/tty). `pressCancel` runs for
// Ctrl-C, `serveLine` while a message box waits for an answer. Null with
// `error` when the terminal cannot be used. The messages are printed on
// stderr when the view closes, so the transfer leaves its account behind.
// Pictures are drawn beside the windows (picture_window.h).
std::unique_ptr<TransferView> MakeScreenView(std::function<void()> pressCancel, std::function<void()> serveLine,
                                             std::string& error);

// Whether the terminal on stderr can hold the module's status window, in
// its full form or in its compact one (80 x 24).
bool TerminalFitsStatusWindow();

}  // namespace zarvane
