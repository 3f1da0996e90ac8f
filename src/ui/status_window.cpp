#include "ui/status_window.h"

#include "host/module.h"
#include "platform/charset.h"
#include "ui/output.h"

namespace zv {

namespace {

// Control ids of the status dialog, in template order.
constexpr int kStatusControls[] = {102, 104, 105, 106, 108, 109, 110, 111, 112, 113, 114, 120, 121,
                                   115, 116, 117, 118, 122, 123, 119, 124, 125, 301, 302};

}  // namespace

void CreateStatusWindow(Module& m) {
    plat::HWND window = plat::CreateWindowRecord("ZarvaneStatus", plat::OemToAnsi(m.driver.IdentificationText),
                                                 m.driver.hostWindow, 20012);
    if (!window) return;
    for (int id : kStatusControls) plat::CreateWindowRecord("Static", "", window, id);
    m.status.window = window;
    UseGeneralLine(m);
}

void DestroyStatusWindow(Module& m) {
    plat::DestroyWindow(m.status.window);
    m.status.window = nullptr;
}

bool HasStatusWindow(const Module& m) { return plat::IsWindow(m.status.window); }

void SetStatusControlText(Module& m, int16_t control, const std::string& ansiText) {
    plat::HWND item = plat::GetDlgItem(m.status.window, control);
    if (!item) return;
    plat::SendMessage(item, plat::WM_SETREDRAW, 0, 0);
    plat::SetWindowText(item, ansiText);
    plat::SendMessage(item, plat::WM_SETREDRAW, 1, 0);
    plat::InvalidateRect(item, true);
}

void ShowOutgoingTotals(Module& m) {
    SetStatusText(m, 115, "%d OutGoing %s, %ld bytes", m.outgoing.OutgoingCount,
                  m.outgoing.OutgoingCount == 1 ? "File" : "Files", m.outgoing.OutgoingBytes);
}

void AnnounceFile(Module& m, const char* verb, std::string& name, uint16_t blocks, int32_t size) {
    plat::AnsiLower(name);
    std::string details = CutTo(Format("%s (%u blocks, %ld bytes)", name, blocks, size), 79);
    std::string logLine = CutTo(Format("%s file: %s\r\n", verb, details), 79);
    plat::AnsiUpper(name);
    WriteErrorLogLiteral(m, logLine);
    SetStatusTextLiteral(m, m.output.OutputContext == output_context::kTransmit ? 116 : 112, details);
}

void ShowIncomingTotals(Module& m) {
    uint16_t files = m.handshake.RemoteFileCount;
    SetStatusText(m, 111, "%d InComing %s, %ld bytes", files, files == 1 ? "File" : "Files", m.handshake.RemoteByteCount);
}



}  // namespace zv
