// Message output: the status-window lines, the host's terminal and the error
// log.
//
// Every text the module shows or records passes through here. Which status
// line a report lands on is decided by OutputContext, the direction that is
// speaking; each handler sets it before it reports. None of these operations
// fails towards its caller.
//
// Texts inside the module are in the DOS character set; each is converted on
// a copy just before it reaches a window, the host or the error log. A text
// that has been formatted once is handed on literally: a '%' inside a file
// name is shown and logged unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/format.h"
#include "zarvane/controls.h"

namespace zv {

struct Module;

// Values of OutputContext.
namespace output_context {
inline constexpr int16_t kNone = 0;       // no status window yet, or chat just closed: reports go to the host
inline constexpr int16_t kGeneral = 1;
inline constexpr int16_t kTransmit = 2;
inline constexpr int16_t kReceive = 3;
inline constexpr int16_t kChatShown = 6;  // received chat text is being shown
inline constexpr int16_t kChatTyping = 7; // the local user is typing chat
}  // namespace output_context

// Longest texts, in bytes; longer ones are cut.
inline constexpr size_t kStatusTextMax = 199;
inline constexpr size_t kProgressLineMax = 799;
inline constexpr size_t kErrorLineMax = 79;
inline constexpr size_t kHostTextMax = 399;

struct OutputRecord {
    int16_t OutputContext = output_context::kNone;
    std::string ProgressLine;          // pieces shown since the last context change
    uint16_t RxErrorLineCount = 0;     // numbers the lines of ReportRxError
    uint16_t TxErrorLineCount = 0;     // numbers the lines of ReportTxError
    bool errorLogFailed = false;       // the error log could not be written; the user was told
    bool transferLogFailed = false;    // the same for the transfer log
};

void SetOutputContext(Module& m, int16_t context);
void UseGeneralLine(Module& m);
void UseTransmitLine(Module& m);
void UseReceiveLine(Module& m);
void ClearProgressLine(Module& m);

// The literal forms: `text` is shown or logged as it is.
void SetStatusTextLiteral(Module& m, int16_t control, std::string_view text);
void ShowProgressLiteral(Module& m, std::string_view text);
void ReportMessageLiteral(Module& m, std::string_view text);
void HostPrintLiteral(Module& m, std::string_view text);
// The time-stamp rule looks at the first character of `text`: a carriage
// return stays and suppresses the stamp, '&' is dropped and suppresses it.
void WriteErrorLogLiteral(Module& m, std::string_view text);

void ReportRxError(Module& m, std::string_view text);
void ReportTxError(Module& m, std::string_view text, uint16_t value);
void ReportWarning(Module& m, std::string_view text);

// The error log's file name: ErrorLogFile, else $ZVERR, else empty (none).
std::string ErrorLogPath(const Module& m);
// Opens a log (the error log, the transfer log) to be appended to: the very
// file named, never a case variant of its name (another file here), made
// when it is missing. A handle, or -1 when it cannot be opened.
int32_t OpenLog(const std::string& path);

template <typename... Args>
void SetStatusText(Module& m, int16_t control, std::string_view format, const Args&... args) {
    SetStatusTextLiteral(m, control, Format(format, args...));
}

template <typename... Args>
void ShowProgress(Module& m, std::string_view format, const Args&... args) {
    // A lone carriage return ends a progress report without changing it.
    if (format == "\r") return;
    ShowProgressLiteral(m, CutTo(Format(format, args...), kStatusTextMax));
}

template <typename... Args>
void ReportMessage(Module& m, std::string_view format, const Args&... args) {
    ReportMessageLiteral(m, CutLineTo(Format(format, args...), kStatusTextMax));
}

template <typename... Args>
void HostPrint(Module& m, std::string_view format, const Args&... args) {
    HostPrintLiteral(m, CutLineTo(Format(format, args...), kHostTextMax));
}

// One entry of the error log: the time stamp when `stamp` is set, then the
// body (cut to its limit before its line end, which stays), converted for
// the outside. A log that cannot be written is reported once a transfer, on
// the host's terminal.
void AppendErrorLog(Module& m, bool stamp, std::string_view body);

template <typename... Args>
void WriteErrorLog(Module& m, std::string_view format, const Args&... args) {
    // The stamp rule belongs to the format, not to what the arguments hold.
    bool stamp = format.empty() || (format.front() != '&' && format.front() != '\r');
    if (!format.empty() && format.front() == '&') format.remove_prefix(1);
    AppendErrorLog(m, stamp, Format(format, args...));
}

}  // namespace zv
