/*
 * Runs the status dialog from creation to destruction and fills several of its lines. The dialog
 * carries a pointer to its module as window user data, and the dialog procedure follows that
 * pointer to turn button clicks into abort requests or chat input. The handle in m.status.window
 * is the shared state: the text functions look up their controls through it. Creation registers
 * the progress bar's class before building the dialog, and destruction takes both down in reverse.
 */
#include "ui/status_window.h"

#include "host/driver.h"
#include "host/module.h"
#include "platform/charset.h"
#include "platform/dialog.h"
#include "zarvane/dialog_templates.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/percent_bar.h"
#include "zarvane/status_texts.h"

namespace zv {

namespace {

using status_control::kCancelButton;
using status_control::kChatButton;

}  // namespace

Module* ModuleOfWindow(plat::HWND window) {
    // The first non-null user data on the way up wins and is cast unchecked, so a window in this
    // chain must not keep any other pointer there.
    for (plat::HWND w = window; w; w = plat::GetParent(w)) {
        if (void* data = plat::GetWindowUserData(w)) return static_cast<Module*>(data);
    }
    return nullptr;
}

void CreateStatusWindow(Module& m) {
    RegisterPercentClass(m.driver.instance);
    plat::HWND window =
        plat::CreateDialog(m.driver.instance, StatusDialogTemplate(), m.driver.hostWindow, &StatusDlgProc);
    if (!window) {
        ShowMessageResource(m, 401, plat::MB_TASKMODAL | plat::MB_ICONINFORMATION);
        return;
    }
    // StatusDlgProc finds the module through this pointer. WM_INITDIALOG arrives while
    // CreateDialog is still running, before the pointer is set, which is why the procedure answers
    // that message without looking for a module.
    plat::SetWindowUserData(window, &m);
    m.status.window = window;
    plat::SetWindowText(window, plat::OemToAnsi(m.driver.IdentificationText));
    plat::BringWindowToTop(window);
    plat::ShowWindow(window, plat::SW_SHOWNORMAL);
    plat::UpdateWindow(window);
    UseGeneralLine(m);
}

void DestroyStatusWindow(Module& m) {
    if (m.options().Debug) ShowMessageResource(m, 406, plat::MB_TASKMODAL | plat::MB_ICONINFORMATION);
    // The chat window goes with it, and nothing of it may be used again.
    if (m.chat.ChatOpen) CloseChatWindow(m);
    // The window goes before its class, because a class cannot be unregistered while windows of it
    // exist.
    plat::DestroyWindow(m.status.window);
    m.status.window = nullptr;
    UnregisterPercentClass(m.driver.instance);
}

bool HasStatusWindow(const Module& m) { return plat::IsWindow(m.status.window); }

void SetStatusControlText(Module& m, int16_t control, const std::string& ansiText) {
    plat::HWND item = plat::GetDlgItem(m.status.window, control);
    if (!item) return;
    plat::SendMessage(item, plat::WM_SETREDRAW, 0, 0);
    plat::SetWindowText(item, ansiText);
    plat::SendMessage(item, plat::WM_SETREDRAW, 1, 0);
    // Text set while redraw was off has not been painted, so the control is invalidated once
    // redraw is on again.
    plat::InvalidateRect(item, true);
}

intptr_t StatusDlgProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (message == plat::WM_INITDIALOG) return 1;
    if (message != plat::WM_COMMAND) return 0;
    Module* m = ModuleOfWindow(window);
    if (!m) return 1;
    switch (plat::CommandId(wParam)) {
        case kCancelButton:
            // The first click sets the count to 4 and raises the request; while the request stays
            // nonzero, further clicks only count on to 5, 6 and so forth.
            if (m->driver.host.AbortRequest() == 0) {
                m->driver.CancelCount = 4;
                m->driver.host.SetAbortRequest(1);
            } else {
                ++m->driver.CancelCount;
            }
            break;
        case kChatButton:
            ChatKey(*m, 13);
            break;
        default:
            // Escape and the system menu's Close do nothing: only Cancel cancels.
            break;
    }
    return 1;
}

void ShowOutgoingTotals(Module& m) {
    SetStatusTextLiteral(m, status_control::kOutgoingTotals,
                         FormatOutgoingTotals({m.outgoing.OutgoingCount, m.outgoing.OutgoingBytes}));
}

void AnnounceFile(Module& m, const char* verb, std::string_view name, uint16_t blocks, int32_t size) {
    // Built once for both the log and the window. With counts of 30 bytes the name keeps at most
    // 199 - 30 = 169 bytes on the status line.
    std::string counts = FormatAnnouncementCounts(blocks, size);
    // The log's own limit applies, which keeps the line end.
    WriteErrorLogLiteral(m, Format("%s file: %s%s\r\n", verb, name, counts));
    // The counts stay whatever the name's length: whoever reads the line
    // (a host's progress view among them) knows the file by them. A name
    // too long for the line loses its middle instead.
    std::string details = CutMiddleTo(std::string(name), kStatusTextMax - counts.size()) + counts;
    SetStatusTextLiteral(m, m.output.OutputContext == output_context::kTransmit ? status_control::kOutgoingFile
                                                                                 : status_control::kIncomingFile, details);
}

void ShowIncomingTotals(Module& m) {
    uint16_t files = m.handshake.RemoteFileCount;
    SetStatusTextLiteral(m, status_control::kIncomingTotals, FormatIncomingTotals({files, m.handshake.RemoteByteCount}));
}



}  // namespace zv
