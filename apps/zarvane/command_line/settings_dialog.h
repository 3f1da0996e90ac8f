// `zarvane settings` on a terminal: the module's settings page, shown in a
// framed dialog of the host's own with Save (the OK button) and Cancel.
//
// The module supplies the page (its controls, without frame or buttons)
// and the three calls around it: one fills the controls from the INI file,
// one takes the page's button commands (its About button), one reads the
// controls back and saves them. Save (Return) saves through the module; Cancel,
// Escape, Ctrl-C or a terminal that goes away leave the INI file alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace zarvane {

struct LoadedModule;

// Whether `zarvane settings` without assignments shows the dialog: never
// with --plain; always with --screen; otherwise when stdin, stdout and
// stderr are terminals and the terminal holds the dialog, in its compact
// form at least (80x24 does; elsewhere the keys are printed, so the output
// can be read or redirected).
bool SettingsDialogWanted(bool plain, bool screen);

// Runs the dialog for a loaded module on whatever screen is set up (none
// in tests: the modal idle hook drives it); `dialog` names it while it
// runs. IDOK after Save, IDCANCEL otherwise.
intptr_t RunSettingsDialog(LoadedModule& module, plat::HWND& dialog);

// Shows the dialog for the profile's module on /dev/tty until Save or
// Cancel. 0 after Save, 1 after Cancel (nothing written), 3 with a
// message when the module or the terminal cannot be used.
int SettingsDialog(const std::string& profileDir);

}  // namespace zarvane
