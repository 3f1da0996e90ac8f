/*
 * Sends the module's messages to the status window, the host and the error log. The output
 * context, set by SetOutputContext and its short forms, decides which status control progress and
 * messages go to; with no context, messages go to the host instead. Texts are handled in the DOS
 * character set and converted to ANSI last, on their way out. Log entries all pass through
 * AppendErrorLog, which opens and closes the file for each one.
 */
#include "ui/output.h"

#include "host/host_services.h"
#include "host/module.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace zv {

namespace {

// Contexts without a line of their own, such as chat typing, share the general line.
int16_t ProgressControl(int16_t context) {
    switch (context) {
        case output_context::kTransmit: return status_control::kOutgoingProgress;
        case output_context::kReceive: return status_control::kIncomingProgress;
        default: return status_control::kGeneralLine;
    }
}

int16_t MessageControl(int16_t context) {
    switch (context) {
        case output_context::kTransmit: return status_control::kOutgoingMessage;
        case output_context::kReceive: return status_control::kIncomingMessage;
        default: return status_control::kGeneralLine;
    }
}

// A status control shows one line: line feeds become blanks, carriage
// returns go.
std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n') line.push_back(' ');
        else if (c != '\r') line.push_back(c);
    }
    return line;
}

std::string TimeStamp() {
    plat::LocalTime now = plat::GetLocalTime();
    // The year is brought to 0..99 whatever its sign, so 2005 prints as 05. The closing blank
    // separates the stamp from the entry.
    return Format("%02d-%02d-%02d %02d:%02d:%02d ", now.month, now.day, ((now.year % 100) + 100) % 100, now.hour,
                  now.minute, now.second);
}

// A short write counts as a failure; an empty text counts as written.
bool WriteAll(plat::HFILE file, std::string_view bytes) {
    return bytes.empty() || plat::_lwrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                                static_cast<int32_t>(bytes.size());
}

// Not through the error log, which is what failed.
void ReportErrorLogFailure(Module& m, const std::string& path) {
    if (m.output.errorLogFailed) return;
    // Set before the message is shown, so later failures stay silent. HostPrintLiteral would not
    // do here: it writes to the log first and would lead back to this function.
    m.output.errorLogFailed = true;
    std::string text = CutTo(Format("Can't write error log '%s'", path), kHostTextMax);
    host::ShowMessage(m.driver.host, plat::OemToAnsi(text).c_str());
}

}  // namespace

// The collected progress text goes too, or the next ShowProgressLiteral would carry it over into
// another control. What the window already shows is not touched.
void SetOutputContext(Module& m, int16_t context) {
    m.output.OutputContext = context;
    m.output.ProgressLine.clear();
}

void UseGeneralLine(Module& m) { SetOutputContext(m, output_context::kGeneral); }
void UseTransmitLine(Module& m) { SetOutputContext(m, output_context::kTransmit); }
void UseReceiveLine(Module& m) { SetOutputContext(m, output_context::kReceive); }
void ClearProgressLine(Module& m) { m.output.ProgressLine.clear(); }

void SetStatusTextLiteral(Module& m, int16_t control, std::string_view text) {
    if (!HasStatusWindow(m)) return;
    // Carriage returns are removed before the cut, so they take nothing from the limit.
    SetStatusControlText(m, control, plat::OemToAnsi(CutTo(OneLine(text), kStatusTextMax)));
}

// Progress adds up: each call appends to the line and shows the whole of it again, until the line
// is cleared or the context changes.
void ShowProgressLiteral(Module& m, std::string_view text) {
    std::string& line = m.output.ProgressLine;
    // The inner min keeps the subtraction from wrapping below zero; a full line takes no more
    // text.
    line.append(text.substr(0, kProgressLineMax - std::min(line.size(), kProgressLineMax)));
    SetStatusTextLiteral(m, ProgressControl(m.output.OutputContext), line);
}

void ReportMessageLiteral(Module& m, std::string_view text) {
    if (m.output.OutputContext == output_context::kNone) {
        // HostPrintLiteral writes the log entry itself, so going on from here would log the
        // message twice.
        HostPrintLiteral(m, text);
        return;
    }
    WriteErrorLogLiteral(m, text);
    int16_t control = MessageControl(m.output.OutputContext);
    // Refusals of an incoming file belong beside that file's name.
    if (text.starts_with("Not allowed to")) control = status_control::kIncomingFile;
    SetStatusTextLiteral(m, control, text);
}

// The count rises even without a status window, so the numbers in the log have no gaps. Window and
// log get the same line, which ends in the block being received.
void ReportRxError(Module& m, std::string_view text) {
    ++m.output.RxErrorLineCount;
    std::string line =
        CutTo(Format("Error %d: %s (%u)", m.output.RxErrorLineCount, text, m.receive.CurrentBlock), kErrorLineMax);
    WriteErrorLog(m, "Rx %s\r\n", line);
    SetStatusTextLiteral(m, status_control::kIncomingMessage, line);
}

// `value` is the caller's own figure; the one in parentheses is the last block sent.
void ReportTxError(Module& m, std::string_view text, uint16_t value) {
    ++m.output.TxErrorLineCount;
    std::string line = CutTo(
        Format("Error %d: %s %u (%u)", m.output.TxErrorLineCount, text, value, m.transmit.LastSent), kErrorLineMax);
    WriteErrorLog(m, "Tx %s\r\n", line);
    SetStatusTextLiteral(m, status_control::kOutgoingMessage, line);
}

// Goes to the general line whatever the context. The log gets the text without the status line's
// cut.
void ReportWarning(Module& m, std::string_view text) {
    SetStatusTextLiteral(m, status_control::kGeneralLine, CutTo(Format("Warning: %s", text), kStatusTextMax));
    WriteErrorLog(m, "Warning: %s\r\n", text);
}

void HostPrintLiteral(Module& m, std::string_view text) {
    std::string cut = CutLineTo(std::string(text), kHostTextMax);
    // The log is given the text before conversion, because AppendErrorLog converts it; passing
    // `ansi` would convert it twice.
    WriteErrorLog(m, "%s\r\n", cut);
    std::string ansi = plat::OemToAnsi(cut);
    host::ShowMessage(m.driver.host, ansi.c_str());
}

// A leading '&' continues the current entry: it is dropped and no time stamp is written, so
// "&done" adds just "done". A leading carriage return also goes without a stamp but is kept.
void WriteErrorLogLiteral(Module& m, std::string_view text) {
    if (!text.empty() && text.front() == '&') {
        AppendErrorLog(m, false, text.substr(1));
    } else {
        AppendErrorLog(m, text.empty() || text.front() != '\r', text);
    }
}

// The setting wins over the ZVERR variable. When both are empty there is no log, and
// AppendErrorLog returns without reporting a failure.
std::string ErrorLogPath(const Module& m) {
    if (!m.options().ErrorLogFile.empty()) return m.options().ErrorLogFile;
    return plat::GetEnvironment("ZVERR").value_or("");
}

int32_t OpenLog(const std::string& path) {
    return plat::_lopen(path, plat::OF_READWRITE | plat::OF_SHARE_DENY_NONE | plat::OF_EXACT_NAME | plat::OF_CREATE);
}

void AppendErrorLog(Module& m, bool stamp, std::string_view body) {
    std::string path = ErrorLogPath(m);
    if (path.empty()) return;
    plat::HFILE file = OpenLog(path);
    if (file == plat::HFILE_ERROR) {
        ReportErrorLogFailure(m, path);
        return;
    }
    // The chain stops at the first step that fails, and the file is closed either way before the
    // failure is reported. The limit applies to the body alone; the stamp comes on top.
    bool written = plat::_llseek(file, 0, plat::SEEK_END_OF_FILE) >= 0 && (!stamp || WriteAll(file, TimeStamp())) &&
                   WriteAll(file, plat::OemToAnsi(CutLineTo(std::string(body), kHostTextMax)));
    plat::_lclose(file);
    if (!written) ReportErrorLogFailure(m, path);
}

}  // namespace zv
