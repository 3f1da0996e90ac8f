// Dialogs built from templates the module compiles in, modeless and modal.
//
// A dialog is a top-level window of the built-in "Dialog" class. Its window
// procedure calls the dialog procedure first; a nonzero answer is returned
// as it is (a brush for WM_CTLCOLOR, true for anything handled), zero leaves
// the message to the default handling: WM_CLOSE sends WM_COMMAND IDCANCEL,
// everything else goes to DefWindowProc.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/message_box.h"
#include "platform/window.h"

namespace plat {

using DLGPROC = intptr_t (*)(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

struct ControlTemplate {
    const char* className = "Static";  // "Static", "Button", "Edit" or a registered class
    const char* text = "";             // the initial text
    int id = -1;                       // the control id; -1 for none
    int x = 0;                         // dialog units from the dialog's client origin
    int y = 0;                         // dialog units from the dialog's client origin
    int cx = 0;                        // width in dialog units
    int cy = 0;                        // height in dialog units
    uint32_t style = 0;                // WS_* and class bits; WS_CHILD | WS_VISIBLE are added
};

struct DialogTemplate {
    uint32_t style = 0;                        // WS_* and DS_* bits; WS_VISIBLE shows a modeless dialog at once
    int x = 0;                                 // dialog units from the screen's top-left corner
    int y = 0;                                 // dialog units from the screen's top-left corner
    int cx = 0;                                // width in dialog units, frame included
    int cy = 0;                                // height in dialog units, frame included
    const char* caption = "";                  // the title on the top border
    const char* fontName = "";                 // "" for the system font
    int fontSize = 0;                          // points
    std::span<const ControlTemplate> controls; // in creation (and tab) order
};

// Creates the dialog (owned by `owner`), sends it WM_SETFONT, creates the
// controls in template order, sends each WM_SETFONT with the dialog's font,
// then calls the dialog procedure once with WM_INITDIALOG (wParam: the first
// WS_TABSTOP control, lParam: `initParam`); an answer of true focuses that
// control. The dialog owns its font and deletes it with itself. Null when
// a control's class is unknown.
HWND CreateDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                  intptr_t initParam = 0);

// Modal: disables the owner, creates and shows the dialog and dispatches
// messages until EndDialog is called for it; then destroys it, enables the
// owner again and returns EndDialog's result (-1 if the dialog could not be
// created or was destroyed without EndDialog). When the queue runs dry, the
// modal idle hook is asked for more; without a hook, or when it answers
// false, the dialog is ended with IDCANCEL - so a headless run never hangs.
intptr_t DialogBox(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                   intptr_t initParam = 0);
// Marks the dialog ended with `result`. A modal dialog's loop then returns;
// a modeless dialog is only hidden (DestroyWindow frees it).
bool EndDialog(HWND dialog, intptr_t result);
// A dialog's controls take whole cells: each edge of the template becomes
// a cell edge, in order, every control as large as its text needs and off
// the borders of its group box, as near the template's proportions as the
// dialog's size allows (it grows where its texts need more). The compact
// form drops the blank rows the template leaves, for a screen too low for
// the dialog: same controls, same columns, fewer rows.
void SetDialogCompact(HWND dialog, bool compact);
bool IsDialogCompact(HWND dialog);
// True while DialogBox runs the dialog.
bool IsModalDialog(HWND dialog);
// The interactive host's wait for input: returns true when the queue may
// have something new, false when nothing more will come. Empty: headless.
void SetModalIdleHook(std::function<bool()> hook);

std::string GetDlgItemText(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, const std::string& text);
long SendDlgItemMessage(HWND dialog, int id, unsigned message, uintptr_t wParam, intptr_t lParam);
// BM_SETCHECK / BM_GETCHECK on the control `id`.
void CheckDlgButton(HWND dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks every other control with an id from `first`
// to `last`.
void CheckRadioButton(HWND dialog, int first, int last, int check);

}  // namespace plat
