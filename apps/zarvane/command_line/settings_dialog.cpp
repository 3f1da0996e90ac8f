#include "command_line/settings_dialog.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "module_loading/module_loader.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "zarvane/dialog_templates.h"
#include "terminal_screen.h"

namespace zarvane {

namespace {

// Dialog units: a terminal cell is 4 across and 8 down. Offsets and sizes
// here are whole cells, so the page's controls fall on the same cells
// inside the frame as on the page alone.
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 8;
constexpr int kPageLeft = 2 * kCellWidth;   // blank columns inside the frame
constexpr int kButtonWidth = 10 * kCellWidth;
constexpr int kButtonGap = 2 * kCellWidth;

int RoundUpToCell(int units, int cell) { return (units + cell - 1) / cell * cell; }

intptr_t NoProcedure(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }

// The host's dialog: the module's page moved in from the frame, then Save
// and Cancel on a row of their own under it, at its right edge.
class FramedPage {
public:
    explicit FramedPage(const plat::DialogTemplate& page) {
        for (const plat::ControlTemplate& control : page.controls) {
            plat::ControlTemplate moved = control;
            moved.x += kPageLeft;
            controls_.push_back(moved);
        }
        const int clientWidth = kPageLeft + RoundUpToCell(page.cx, kCellWidth) + kPageLeft;
        const int buttonsTop = RoundUpToCell(page.cy, kCellHeight);
        const int cancelLeft = kPageLeft + RoundUpToCell(page.cx, kCellWidth) - kButtonWidth;
        controls_.push_back({"Button", "Sa&ve", plat::IDOK, cancelLeft - kButtonGap - kButtonWidth, buttonsTop,
                             kButtonWidth, kCellHeight, plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP | plat::WS_GROUP});
        controls_.push_back({"Button", "Cancel", plat::IDCANCEL, cancelLeft, buttonsTop, kButtonWidth, kCellHeight,
                             plat::BS_PUSHBUTTON | plat::WS_TABSTOP});
        // A blank row under the buttons, and the frame's cell on each side.
        const int clientHeight = buttonsTop + 2 * kCellHeight;
        dialog_ = {plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::DS_MODALFRAME,
                   0,
                   0,
                   clientWidth + 2 * kCellWidth,
                   clientHeight + 2 * kCellHeight,
                   "Zarvane settings",
                   page.fontName,
                   page.fontSize,
                   controls_};
    }
    FramedPage(const FramedPage&) = delete;
    FramedPage& operator=(const FramedPage&) = delete;

    const plat::DialogTemplate& Template() const { return dialog_; }
    int Columns() const { return dialog_.cx / kCellWidth; }
    // In the compact form a low terminal gives it (blank rows dropped),
    // learnt from the dialog laid out that way, unseen.
    int CompactRows() const {
        plat::HWND built = plat::CreateDialog(nullptr, dialog_, nullptr, &NoProcedure);
        if (!built) return dialog_.cy / kCellHeight;
        plat::SetDialogCompact(built, true);
        const plat::RECT r = plat::GetWindowRect(built);
        plat::DestroyWindow(built);
        return r.bottom - r.top;
    }

private:
    std::vector<plat::ControlTemplate> controls_;
    plat::DialogTemplate dialog_;
};

struct DialogContext {
    LoadedModule* module = nullptr;
    plat::HWND* dialog = nullptr;  // set once the dialog exists
};

intptr_t SettingsDlgProc(plat::HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == plat::WM_INITDIALOG) {
        auto* context = reinterpret_cast<DialogContext*>(lParam);
        *context->dialog = dialog;
        plat::SetWindowUserData(dialog, context);
        context->module->initDlgItems(dialog, 0);
        return 1;
    }
    if (message != plat::WM_COMMAND) return 0;
    auto* context = static_cast<DialogContext*>(plat::GetWindowUserData(dialog));
    if (!context) return 0;
    const int id = plat::CommandId(wParam);
    if (id == plat::IDOK) {
        context->module->getDlgItems(dialog, 0);
        plat::EndDialog(dialog, plat::IDOK);
    } else if (id == plat::IDCANCEL) {
        plat::EndDialog(dialog, plat::IDCANCEL);
    } else if (plat::CommandCode(wParam) == plat::BN_CLICKED) {
        // The page's own buttons belong to the module (About opens its box).
        context->module->setWmCommand(dialog, 0, 0, static_cast<uint16_t>(id), 0);
    }
    return 1;
}

}  // namespace

intptr_t RunSettingsDialog(LoadedModule& module, plat::HWND& dialog) {
    DialogContext context{&module, &dialog};
    const FramedPage framed(zv::SettingsDialogTemplate());
    const intptr_t answer = plat::DialogBox(module.instance, framed.Template(), nullptr, &SettingsDlgProc,
                                            reinterpret_cast<intptr_t>(&context));
    dialog = nullptr;
    return answer;
}

bool SettingsDialogWanted(bool plain, bool screen) {
    if (plain) return false;
    if (screen) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || !isatty(STDERR_FILENO)) return false;
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return false;
    const FramedPage framed(zv::SettingsDialogTemplate());
    return size.ws_col >= framed.Columns() && size.ws_row >= framed.CompactRows();
}

int SettingsDialog(const std::string& profileDir) {
    LoadedModule module;
    std::string error;
    if (!LoadModule(profileDir, module, error)) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    intptr_t answer = plat::IDCANCEL;
    {
        std::unique_ptr<TerminalScreen> screen = TerminalScreen::Open("/dev/tty", &error);
        if (!screen) {
            std::fprintf(stderr, "zarvane: no terminal screen for the settings dialog (%s)\n", error.c_str());
            return 3;
        }
        plat::HWND dialog = nullptr;
        // The terminal is raw, so Ctrl-C comes as a key: it leaves without
        // saving, closing the About box first when that is open.
        screen->onInterrupt = [&dialog] {
            plat::HWND active = plat::GetActiveWindow();
            if (active && active != dialog) plat::SendMessage(active, plat::WM_CLOSE, 0, 0);
            if (dialog) plat::EndDialog(dialog, plat::IDCANCEL);
        };
        answer = RunSettingsDialog(module, dialog);
    }
    const std::string ini = profileDir + "/zarvane.INI";
    if (answer == plat::IDOK) {
        std::fprintf(stderr, "zarvane: settings saved in %s\n", ini.c_str());
        return 0;
    }
    std::fprintf(stderr, "zarvane: settings left as they were in %s\n", ini.c_str());
    return 1;
}

}  // namespace zarvane
