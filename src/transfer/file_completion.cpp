// Finishing an incoming file: a complete one is cut to its announced size,
// stamped and kept; an incomplete one is deleted unless partial files are
// kept. Either way one transfer-log line is written.

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/files.h"
#include "transfer/receiver.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "ui/transfer_log.h"

namespace zv {

void CloseReceiveFile(Module& m) {
    ReceiveRecord& r = m.receive;
    BatchCounters& c = m.counters;
    if (!IncomingFileOpen(m)) return;
    const uint32_t size = r.RxSize();
    if (c.RxCps == 0) c.RxCps = RateCps(c.RxStartTick, static_cast<int32_t>(size - r.RxResumeOffset));
    BfFlush(r.RxFile);
    const uint16_t blocks = r.RxBlockCount();
    bool complete = !r.RxFile.error && !r.writeFailed && IsReceived(m, blocks) && r.FirstMissing == 0;
    uint16_t lastGood = 0;
    char result = 'H';
    if (!complete) {
        BfClose(r.RxFile);
        if (!m.options().KeepAborted) plat::DeleteFile(r.destinationPath);
        else r.keptIncomplete.insert(r.destinationPath);
        UseReceiveLine(m);
        ReportMessage(m, "%s was incomplete! (%u %u)\r\n", r.rxName, r.CurrentBlock, r.FirstMissing);
        lastGood = r.FirstMissing != 0 ? static_cast<uint16_t>(r.FirstMissing - 1) : r.CurrentBlock;
        r.CurrentBlock = 0;
        r.lastClosedIncomplete = true;
        result = 'E';
        if (m.driver.ExitCode != 0) {
            UseReceiveLine(m);
            ReportMessage(m, "Transfer aborted!\r\n");
        }
        if (ComCarrierLost(m)) result = 'L';
    } else {
        lastGood = blocks;
        r.keptIncomplete.erase(r.destinationPath);
        if (r.RxResumeOffset != size) {
            UseReceiveLine(m);
            ReportMessage(m, "File %d received OK, %u cps, %s.\r\n", r.RxFileNumber(), c.RxCps,
                          DurationText(static_cast<uint16_t>(TicksSince(c.RxStartTick) * 10 / 182)));
        }
        ++m.driver.FilesReceived;
        const uint64_t end = r.rxNames ? r.rxNames->segmentOffset + size : size;
        if (r.rxNames && r.segmented && end < r.rxNames->size) {
            // A segment before the last: what lies after it (a copy being
            // resumed) stays, and the file is cut and stamped at its end.
            r.segmented->nextOffset = end;
            BfFlush(r.RxFile);
            BfClose(r.RxFile);
        } else {
            // A names frame brings the time to the second, and the
            // permission bits (the owner keeps reading and writing it: it is
            // the user's file now, and a later transfer may resume or
            // replace it).
            const int64_t* exactTime = nullptr;
            if (r.rxNames) {
                plat::SetFilePermissions(r.RxFile.handle, r.rxNames->mode | 0600);
                exactTime = &r.rxNames->mtime;
            }
            r.segmented.reset();
            BfFinish(m, r.RxFile, static_cast<int32_t>(size), ReadWord(r.RxHeader.data(), kHeaderTime),
                     ReadWord(r.RxHeader.data(), kHeaderDate), exactTime);
        }
        r.CurrentBlock = 0;
    }
    c.RxFilePosition = RxBytesThrough(m, lastGood);
    uint32_t rest = r.RxBlockSize() != 0 ? size % r.RxBlockSize() : 0;
    auto lastBlockLength = static_cast<uint16_t>(rest != 0 ? rest : r.RxBlockSize());
    WriteTransferLog(m, result, c.RxFilePosition, m.options().LinkRate, c.RxCps, r.RxNakSeekCount, 0,
                     lastBlockLength, r.destinationPath);
    c.RxSkippedBytes += static_cast<int32_t>(size) - c.RxFilePosition;
    c.RxDoneBytes += static_cast<int32_t>(size);
    c.RxFilePosition = 0;
    ShowBatchProgress(m);
}

}  // namespace zv
