/*
 * Moves the settings between the INI file, the options record and the dialog's controls. Opening
 * loads the file into the record and fills the controls from it; accepting reads the controls back
 * into the same record and writes it out. The fill has to come first, because the save also writes
 * keys that have no control here, with the values the load left in the record.
 */
#include "settings/settings_dialog.h"

#include "host/module.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "zarvane/dialog_templates.h"
#include "settings/settings.h"
#include "zarvane/controls.h"

namespace zv {

namespace {

using namespace settings_control;

void Check(plat::HWND dialog, int id, bool on) {
    plat::CheckDlgButton(dialog, id, on ? plat::BST_CHECKED : plat::BST_UNCHECKED);
}

bool Checked(plat::HWND dialog, int id) { return plat::IsDlgButtonChecked(dialog, id) == plat::BST_CHECKED; }

// Returning 1 for WM_INITDIALOG leaves the first focus to the system. The id of the command
// becomes the result of the box.
intptr_t AboutDlgProc(plat::HWND dialog, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (message == plat::WM_INITDIALOG) return 1;
    if (message == plat::WM_COMMAND) {
        plat::EndDialog(dialog, plat::CommandId(wParam));
        return 1;
    }
    return 0;
}

}  // namespace

void InitDlgItems(Module& m, plat::HWND dialog) {
    LoadSettings(m, false);
    const Settings& s = m.options();
    // CrashRecovery outranks AllowOverwrite: with both set, as the full recovery choice saves
    // them, the recovery button is shown.
    int crash = s.CrashRecovery ? kCrashFull : s.AllowOverwrite ? kCrashOverwrite : kCrashOff;
    plat::CheckRadioButton(dialog, kCrashOff, kCrashOverwrite, crash);
    auto blockSize = static_cast<int16_t>(s.BlockSize);
    // A size between two choices shows as the lower one: 1500 selects 1k, and accepting the dialog
    // then stores 1024.
    int block = blockSize < 1024 ? kBlock256 : blockSize < 2048 ? kBlock1k : blockSize < 4096 ? kBlock2k : kBlock4k;
    plat::CheckRadioButton(dialog, kBlock256, kBlock4k, block);
    int window = s.DisableAck ? kStreaming : s.AckWindow > 4 ? kWindow8 : kWindow4;
    plat::CheckRadioButton(dialog, kStreaming, kWindow4, window);
    plat::SetDlgItemText(dialog, kTransferLog, s.StatusLogFile);
    plat::SetDlgItemText(dialog, kErrorLog, s.ErrorLogFile);
    plat::SetDlgItemText(dialog, kChecklist, s.DupeCheckList);
    Check(dialog, kStampTime, s.StampTime);
    Check(dialog, kMinimalBlocks, s.MinimalBlocks);
    Check(dialog, kFileBuffering, s.FileBuffering);
    Check(dialog, kForceSettings, s.ForceSettings);
    // This box and the beeper box show the opposite of their setting, so both are inverted again
    // when read back.
    Check(dialog, kBidirectional, s.BlockUpload == 0);
    Check(dialog, kBeeper, s.DisableCtlG == 0);
}

int SetWmCommand(Module& m, plat::HWND dialog, int control) {
    if (control == kAbout) plat::DialogBox(m.driver.instance, AboutDialogTemplate(), dialog, &AboutDlgProc);
    return 0;
}

int GetDlgItems(Module& m, plat::HWND dialog) {
    Settings& s = m.options();
    if (Checked(dialog, kCrashFull)) {
        s.CrashRecovery = s.AllowOverwrite = s.KeepAborted = 1;
    } else if (Checked(dialog, kCrashOverwrite)) {
        s.CrashRecovery = 0;
        s.AllowOverwrite = 1;
        s.KeepAborted = 0;
    } else {
        s.CrashRecovery = s.AllowOverwrite = s.KeepAborted = 0;
    }
    s.BlockSize = Checked(dialog, kBlock256) ? 256 : Checked(dialog, kBlock1k) ? 1024 : Checked(dialog, kBlock2k) ? 2048 : 4096;
    s.AckWindow = Checked(dialog, kStreaming) ? 0 : Checked(dialog, kWindow8) ? 8 : 4;
    // Streaming is stored as window 0 together with DisableAck, so the two keys agree after every
    // save.
    s.DisableAck = s.AckWindow == 0 ? 1 : 0;
    // Paths are taken whole.
    s.StatusLogFile = plat::GetDlgItemText(dialog, kTransferLog);
    s.ErrorLogFile = plat::GetDlgItemText(dialog, kErrorLog);
    s.DupeCheckList = plat::GetDlgItemText(dialog, kChecklist);
    s.StampTime = Checked(dialog, kStampTime);
    s.MinimalBlocks = Checked(dialog, kMinimalBlocks);
    s.FileBuffering = Checked(dialog, kFileBuffering);
    s.ForceSettings = Checked(dialog, kForceSettings);
    s.BlockUpload = Checked(dialog, kBidirectional) ? 0 : 1;
    s.DisableCtlG = Checked(dialog, kBeeper) ? 0 : 1;
    SaveSettings(m);
    return 1;
}

}  // namespace zv
