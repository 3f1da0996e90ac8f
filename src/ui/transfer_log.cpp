#include "ui/transfer_log.h"

#include <algorithm>
#include <cstdint>

#include "host/module.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr int32_t kTailSearched = 128;
constexpr char kCtrlZ = 26;
// The line's last number is reserved; readers of the log do not act on it.
constexpr unsigned kReservedField = 0;

std::string TransferLogPath(const Module& m) {
    if (!m.options().StatusLogFile.empty()) return m.options().StatusLogFile;
    return plat::GetEnvironment("DSZLOG").value_or("");
}

// Appends the line, over a Ctrl-Z end marker within the file's last 128
// bytes if there is one (another program may have closed the log that way).
// False when the line could not be written.
bool AppendLine(const std::string& path, const std::string& line) {
    plat::HFILE file = OpenLog(path);
    if (file == plat::HFILE_ERROR) return false;
    bool written = false;
    int32_t size = plat::_llseek(file, 0, plat::SEEK_END_OF_FILE);
    if (size >= 0) {
        int32_t start = size > kTailSearched ? size - kTailSearched : 0;
        char tail[kTailSearched];
        plat::_llseek(file, start, plat::SEEK_BEGIN);
        int32_t got = plat::_lread(file, tail, static_cast<uint32_t>(size - start));
        int32_t at = size;
        for (int32_t i = 0; i < got; ++i) {
            if (tail[i] == kCtrlZ) {
                at = start + i;
                break;
            }
        }
        plat::_llseek(file, at, plat::SEEK_BEGIN);
        written = plat::_lwrite(file, line.data(), static_cast<uint32_t>(line.size())) ==
                  static_cast<int32_t>(line.size());
    }
    plat::_lclose(file);
    return written;
}

}  // namespace

void WriteTransferLog(Module& m, char result, int32_t bytes, uint32_t linkRate, uint32_t cps, uint16_t errors,
                      uint16_t flowStops, uint16_t lastBlockLength, const std::string& path) {
    if (m.options().RatelessLine()) linkRate = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{cps} * 10, UINT32_MAX));
    // Never cut: programs read the path from this line, and a cut one would
    // name another file. Every other field has a bounded width.
    std::string line = Format("%c %6ld %5ld bps %4u cps %3u errors %5u %4u %s %u", result, bytes, linkRate, cps, errors,
                              flowStops, lastBlockLength, path, kReservedField);
    if (m.driver.ExitCode != 0) line += Format(" %d", m.driver.ExitCode);
    line += "\r\n";
    std::string logPath = TransferLogPath(m);
    if (!logPath.empty() && !AppendLine(logPath, line) && !m.output.transferLogFailed) {
        // Once a transfer: the files still move, only their record is lost.
        m.output.transferLogFailed = true;
        HostPrint(m, "Can't write transfer log '%s'", logPath);
    }
    WriteErrorLog(m, "Log %s: %s", logPath, line);
}

}  // namespace zv
