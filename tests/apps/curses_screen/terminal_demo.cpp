// Shows a small dialog on this process's terminal until OK or Cancel ends
// it, then writes "<button> <name> <log> <message answer>" to the file
// named by the first argument. The tmux test drives it.
#include <poll.h>

#include <cstdio>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "terminal_screen.h"

namespace {

constexpr int kName = 101;
constexpr int kLog = 102;
constexpr int kMessage = 103;

// One cell is 4 units wide and 8 high, so the 160x88 dialog below covers 40x11 cells, and the Name
// row at y = 8 is the second row inside the frame.
constexpr plat::ControlTemplate kControls[] = {
    {"Static", "&Name:", -1, 4, 8, 24, 8, plat::SS_LEFT},
    {"Edit", "", kName, 32, 8, 80, 8, plat::ES_AUTOHSCROLL | plat::WS_TABSTOP},
    {"Button", "&Log", kLog, 4, 24, 40, 8, plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP},
    {"Button", "&Message", kMessage, 64, 24, 48, 8, plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
    {"Button", "&OK", plat::IDOK, 4, 56, 32, 8, plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
    {"Button", "Cancel", plat::IDCANCEL, 48, 56, 40, 8, plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
};
constexpr plat::DialogTemplate kDialog{plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION, 0, 0, 160, 88,
                                       "Terminal Demo", "", 0, kControls};

// Zero keeps the main loop running; the id of OK or Cancel ends it, and so does -1 from an
// interrupt.
int button = 0;
int messageAnswer = 0;

intptr_t DemoProc(plat::HWND, unsigned message, uintptr_t wParam, intptr_t) {
    if (message == plat::WM_INITDIALOG) return 1;
    if (message != plat::WM_COMMAND) return 0;
    const int id = plat::CommandId(wParam);
    // MessageBox returns once the box is answered, so the main loop stands still inside this call.
    // If the box is never opened, messageAnswer stays 0.
    if (id == kMessage) messageAnswer = plat::MessageBox(nullptr, "Proceed?", "Question", plat::MB_OKCANCEL);
    if (id == plat::IDOK || id == plat::IDCANCEL) button = id;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    plat::HWND dialog = plat::CreateDialog(nullptr, kDialog, nullptr, DemoProc);
    std::string error;
    auto screen = zarvane::TerminalScreen::Open("/dev/tty", &error);
    if (!screen) {
        std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
        return 2;
    }
    screen->onInterrupt = [] { button = -1; };
    while (button == 0) {
        screen->Render();
        pollfd input{screen->InputFd(), POLLIN, 0};
        // Returns after 20 ms without input too, so messages are pumped and the screen is rendered
        // again while nobody types.
        poll(&input, 1, 20);
        if (!screen->HandleInput()) break;
        plat::PumpMessages();
    }
    // The screen is closed before the result file is written, so a reader who finds the file knows
    // the terminal was given up first. The controls are read next, while the dialog still exists.
    screen.reset();
    const std::string name = plat::GetDlgItemText(dialog, kName);
    const unsigned log = plat::IsDlgButtonChecked(dialog, kLog);
    plat::DestroyWindow(dialog);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    std::fprintf(out, "%d %s %u %d\n", button, name.c_str(), log, messageAnswer);
    std::fclose(out);
    return 0;
}
