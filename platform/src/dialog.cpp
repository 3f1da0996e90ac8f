/*
 * Builds dialogs from templates and runs them, modal or not. BuildDialog creates the window,
 * attaches its DialogData, adds the controls, lays them out and only then sends WM_INITDIALOG.
 * From then on DialogWindowProc offers each message to the module's procedure first. A modal
 * dialog shares a ModalState with the DialogBox loop: EndDialog writes the result there, and the
 * loop sees it and destroys the window.
 */
#include "platform/dialog.h"

#include "builtin_classes.h"
#include "dialog_cells.h"
#include "platform/controls.h"
#include "platform/dialog_keys.h"
#include "window_class.h"
#include "window_record.h"

namespace plat {

namespace {

// What a running DialogBox waits for; lives on its stack.
struct ModalState {
    bool ended = false;   // EndDialog was called
    // Stays -1 when the dialog cannot be built or is destroyed without EndDialog.
    intptr_t result = -1; // its result
};

struct DialogData : WindowData {
    DLGPROC procedure = nullptr;  // the module's dialog procedure
    HFONT ownedFont = nullptr;    // the template's font, deleted with the dialog
    ModalState* modal = nullptr;  // set while DialogBox runs this dialog
    // The dialog and its controls are all given this one font handle, so it has to last as long as
    // the dialog's data. Copying is deleted because two owners would delete the font twice.
    ~DialogData() override { DeleteObject(ownedFont); }
    DialogData() = default;
    DialogData(const DialogData&) = delete;
    DialogData& operator=(const DialogData&) = delete;
};

// Called when a modal loop finds no messages: true means pump again, while false or no hook
// cancels the dialog.
std::function<bool()> modalIdleHook;

}  // namespace

intptr_t DialogWindowProc(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    // Messages that arrive during CreateWindow, before BuildDialog attaches the data, skip the
    // procedure. Later, a nonzero answer is final and zero falls through to the defaults.
    if (DialogData* data = DataOf<DialogData>(window); data && data->procedure) {
        if (intptr_t answer = data->procedure(window, message, wParam, lParam)) return answer;
    }
    if (message == WM_CLOSE) {
        // Closing becomes a press of Cancel, so the procedure decides what happens; the window is
        // not destroyed here.
        SendMessage(window, WM_COMMAND, MakeCommandWParam(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

namespace {

// `modal` is known before WM_INITDIALOG, so EndDialog from there ends the loop.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                 intptr_t initParam, ModalState* modal) {
    const uint32_t style = (dialogTemplate.style & ~WS_CHILD) | WS_POPUP;
    HWND dialog = CreateWindow(kDialogClassName, dialogTemplate.caption ? dialogTemplate.caption : "", style,
                               dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy, owner, 0,
                               instance);
    if (!dialog) return nullptr;
    auto data = std::make_unique<DialogData>();
    HFONT font = GetStockObject(SYSTEM_FONT);
    if (dialogTemplate.fontName && *dialogTemplate.fontName) {
        font = data->ownedFont = CreateFont(dialogTemplate.fontName, dialogTemplate.fontSize);
    }
    data->procedure = procedure;
    data->modal = modal;
    dialog->data = std::move(data);
    SendMessage(dialog, WM_SETFONT, reinterpret_cast<uintptr_t>(font), 0);

    HWND firstTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        HWND child = CreateWindow(control.className ? control.className : "", control.text ? control.text : "",
                                  control.style | WS_CHILD | WS_VISIBLE, control.x, control.y, control.cx, control.cy,
                                  dialog, control.id, instance);
        if (!child) {
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessage(child, WM_SETFONT, reinterpret_cast<uintptr_t>(font), 0);
        if (!firstTabStop && (control.style & WS_TABSTOP)) firstTabStop = child;
    }
    // The messages sent so far may have run code that destroyed the dialog.
    if (!IsWindow(dialog)) return nullptr;
    // Comes before WM_INITDIALOG so that the procedure finds the controls in place. Label and
    // button widths are measured now, from the template's texts; texts set later do not widen
    // them.
    LayOutDialogCells(dialog, false);
    AssignMnemonics(dialog);
    // A nonzero answer gives the focus to the first tab stop; zero leaves it where the procedure
    // put it.
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<uintptr_t>(firstTabStop), initParam) && firstTabStop) {
        SetFocus(firstTabStop);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

HWND CreateDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                  intptr_t initParam) {
    // Without a ModalState, EndDialog only hides the dialog, and destroying it is left to the
    // caller.
    return BuildDialog(instance, dialogTemplate, owner, procedure, initParam, nullptr);
}

intptr_t DialogBox(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure,
                   intptr_t initParam) {
    // An owner that was already disabled, say by an outer modal dialog, must stay so afterwards.
    const bool ownerWasEnabled = IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, false);
    ModalState state;
    HWND dialog = BuildDialog(instance, dialogTemplate, owner, procedure, initParam, &state);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    while (IsWindow(dialog) && !state.ended) {
        if (PumpMessages() > 0) continue;
        // The pump can end or destroy the dialog and still return 0, so check again before asking
        // the hook.
        if (!IsWindow(dialog) || state.ended) break;
        if (modalIdleHook && modalIdleHook()) continue;
        // With nothing left to wait for, cancelling ends the loop instead of letting it spin.
        EndDialog(dialog, IDCANCEL);
    }
    if (IsWindow(dialog)) {
        // The state lives on this stack frame. Detaching it first means an EndDialog call made
        // during destruction cannot change the result.
        DataOf<DialogData>(dialog)->modal = nullptr;
        DestroyWindow(dialog);
    }
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, true);
    return state.result;
}

// For a modal dialog this only records the result; the window and its controls remain until
// control returns to the DialogBox loop. If called twice, the last result counts.
bool EndDialog(HWND dialog, intptr_t result) {
    DialogData* data = DataOf<DialogData>(dialog);
    if (!data) return false;
    if (data->modal) {
        data->modal->ended = true;
        data->modal->result = result;
    } else {
        ShowWindow(dialog, SW_HIDE);
    }
    return true;
}

void SetDialogCompact(HWND dialog, bool compact) {
    if (!DataOf<DialogData>(dialog) || dialog->compact == compact) return;
    LayOutDialogCells(dialog, compact);
}

// True only while DialogBox runs the dialog. HandleDialogKey relies on this to let assigned
// letters work without Alt.
bool IsModalDialog(HWND dialog) {
    const DialogData* data = DataOf<DialogData>(dialog);
    return data && data->modal;
}

bool IsDialogCompact(HWND dialog) { return IsWindow(dialog) && dialog->compact; }

void SetModalIdleHook(std::function<bool()> hook) { modalIdleHook = std::move(hook); }

std::string GetDlgItemText(HWND dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

void SetDlgItemText(HWND dialog, int id, const std::string& text) { SetWindowText(GetDlgItem(dialog, id), text); }

long SendDlgItemMessage(HWND dialog, int id, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

void CheckDlgButton(HWND dialog, int id, unsigned check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

unsigned IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<unsigned>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Both ends of the range are included, and every child in it gets the message, so it should hold
// nothing but the group's buttons. If `check` lies outside the range, all are cleared.
void CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (HWND child : GetChildren(dialog)) {
        const int id = GetDlgCtrlID(child);
        if (id >= first && id <= last) SendMessage(child, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

}  // namespace plat
