// `zarvane settings` on a terminal: the module's settings page, shown in a
// framed dialog of the host's own with OK and Cancel.
//
// The module supplies the page (its controls, without frame or buttons)
// and the three calls around it: one fills the controls from the INI file,
// one takes the page's button commands (its About button), one reads the
// controls back and saves them. OK saves through the module; Cancel,
// Escape, Ctrl-C or a terminal that goes away leave the INI file alone.
#pragma once

#include <string>

namespace zarvane {

// Whether `zarvane settings` without assignments shows the dialog: never
// with --plain; always with --screen; otherwise when stdin, stdout and
// stderr are terminals and the terminal holds the dialog (elsewhere the
// keys are printed, so the output can be read or redirected).
bool SettingsDialogWanted(bool plain, bool screen);

// Shows the dialog for the profile's module on /dev/tty until OK or
// Cancel. 0 after OK (saved), 1 after Cancel (nothing written), 3 with a
// message when the module or the terminal cannot be used.
int SettingsDialog(const std::string& profileDir);

}  // namespace zarvane
