// A dialog's keyboard interface: the keys that move the focus between its
// controls and press its buttons. The keyboard (keyboard.h) hands every
// stroke for a dialog here first.
//
//   Tab, Shift-Tab  the next / previous tab stop (a visible, enabled
//                   WS_TABSTOP control), around the end; entering a group
//                   of radio buttons lands on the checked one.
//   arrows          Down and Right the next, Up and Left the previous
//                   control of the focus's group (from a WS_GROUP control
//                   to the next), skipping labels and group boxes; an
//                   automatic radio button reached is checked. In a group
//                   with nothing else to go to they move as Tab does.
//   Return          presses the focused push button; elsewhere (a check
//                   box, a radio button, an edit) it presses the default
//                   push button (BS_DEFPUSHBUTTON, else the control IDOK),
//                   or sends WM_COMMAND IDOK when there is none.
//   Space           presses or toggles the focused button.
//   Escape          WM_COMMAND IDCANCEL to the dialog.
//   Alt+character   the next control whose text marks the character with
//                   '&' (letters compare without case): a push button is
//                   pressed, a check box or radio button focused and
//                   clicked, a label or group box hands the focus to the
//                   tab stop after it, any other control takes the focus.
//                   A character typed without Alt does the same while the
//                   focus takes no characters (no DLGC_WANTCHARS); in a
//                   modeless dialog only for letters the texts mark.
//                   Every button, group box and label of a focusable
//                   control has a letter: the one its text marks, else
//                   one its dialog gives it (see AssignMnemonics). The
//                   letter is drawn underlined.
//
// The focused control keeps what its WM_GETDLGCODE asks for: arrows with
// DLGC_WANTARROWS, Tab with DLGC_WANTTAB, Return and Escape with
// DLGC_WANTALLKEYS (a multi-line edit that keeps Return as a line break).
#pragma once

#include "platform/keyboard.h"

namespace plat {

// The tab stop after (`previous`: before) `control`, around the end; with a
// null `control` the first (last) one. Null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);
// The control after (before) `control` within its group, as the arrows move;
// `control` itself when the group has no other.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous);
// Gives each button, group box and label of a control that takes the
// focus whose text marks no mnemonic a letter or digit of its text that no
// other control of the dialog has: the first letter of a word where it
// can. Controls with fewer letters left choose first. A text whose letters
// are all taken gets none. The dialog calls it once its controls exist.
void AssignMnemonics(HWND dialog);
// The letter (lower case) that reaches the control, marked or given; 0
// for none.
char32_t GetMnemonic(HWND control);
// Where the control's label shows that letter, so it can be underlined:
// the index of a code point of the label as drawn (its '&' marks taken
// out) - the character marked, else the first place the given letter
// starts a word, else its first place. -1 when the label does not show it
// (a text changed since the letter was given).
int GetMnemonicIndex(HWND control);
// True when the dialog used the stroke.
bool HandleDialogKey(HWND dialog, const KeyStroke& stroke);

}  // namespace plat
