// Finishing an incoming file: a complete one is cut to its announced size,
// stamped and kept; an incomplete one is deleted unless partial files are
// kept. Either way one transfer-log line is written.

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/beneath.h"
#include "platform/files.h"
#include "transfer/tree_entry.h"
#include "transfer/incoming_file.h"
#include "transfer/receiver.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "ui/transfer_log.h"

namespace zv {

namespace {

// The incoming file is not whole: removed, or kept with KeepAborted (then
// a later start of the same file finds it its own). Only the very file
// this transfer wrote is removed, through the directory it lies in.
void DropIncomplete(Module& m, const IncomingSpot& spot, const plat::FileIdentity& identity) {
    if (!m.options().KeepAborted) plat::RemoveFileAt(spot.directory(), spot.leaf(), identity);
    else NoteKeptIncomplete(m, spot.shown());
}

// A segment of a file in segments that is not its first: the earlier ones
// arrived whole and stay with the chain.
bool LaterSegment(const ReceiveRecord& r) { return r.segmented && r.rxNames && r.rxNames->segmentOffset != 0; }

}  // namespace

void CloseReceiveFile(Module& m) {
    ReceiveRecord& r = m.receive;
    BatchCounters& c = m.counters;
    if (!IncomingFileOpen(m)) return;
    const uint32_t size = r.RxSize();
    if (c.RxCps == 0) c.RxCps = RateCps(c.RxStartTick, static_cast<int32_t>(size - r.RxResumeOffset));
    BfFlush(r.RxFile);
    const uint16_t blocks = r.RxBlockCount();
    bool complete = !r.RxFile.error && !r.writeFailed && r.AllBlocksHere();
    uint16_t lastGood = 0;
    char result = 'H';
    if (!complete) {
        BfClose(r.RxFile);
        // A later segment cut short leaves the file to its chain: the same
        // segment sent again goes on from what arrived whole before it.
        if (!LaterSegment(r)) {
            if (r.rxSpot) DropIncomplete(m, *r.rxSpot, r.rxIdentity);
            r.segmented.reset();
        }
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
        ForgetKeptIncomplete(m, r.destinationPath);
        // A copy found whole here already was not received; an empty
        // file is, as its sender reports it sent.
        if (r.RxResumeOffset != size || size == 0) {
            UseReceiveLine(m);
            ReportMessage(m, "File %d received OK, %u cps, %s.\r\n", r.RxFileNumber(), c.RxCps,
                          DurationText(static_cast<uint16_t>(TicksSince(c.RxStartTick) * 10 / 182)));
        }
        ++r.filesTaken;
        const uint64_t end = r.rxNames ? r.rxNames->segmentOffset + size : size;
        if (r.rxNames && r.segmented && end < r.rxNames->size) {
            // A segment before the last: what lies after it (a copy being
            // resumed) stays, and the file is cut and stamped at its end.
            // It counts received once, when its last segment makes it whole.
            r.segmented->nextOffset = end;
            BfFlush(r.RxFile);
            BfClose(r.RxFile);
        } else {
            ++m.driver.FilesReceived;
            // Mode and time only for what this transfer made or wrote: a
            // file here already that the remote's matched keeps its own.
            const bool written =
                r.rxWritten || plat::FileLength(r.RxFile.handle) != r.RxFile.origin + static_cast<int64_t>(size);
            // A names frame brings the time to the second, and the
            // permission bits (the owner keeps reading and writing it: it is
            // the user's file now, and a later transfer may resume or
            // replace it).
            const int64_t* exactTime = nullptr;
            if (r.rxNames) {
                if (written) plat::SetFilePermissions(r.RxFile.handle, r.rxNames->mode | 0600);
                exactTime = &r.rxNames->mtime;
            }
            r.segmented.reset();
            BfFinish(m, r.RxFile, static_cast<int32_t>(size), ReadWord(r.RxHeader.data(), kHeaderTime),
                     ReadWord(r.RxHeader.data(), kHeaderDate), exactTime, written);
        }
        r.CurrentBlock = 0;
    }
    r.rxSpot.reset();
    c.RxFilePosition = RxBytesThrough(m, lastGood);
    uint32_t rest = r.RxBlockSize() != 0 ? size % r.RxBlockSize() : 0;
    auto lastBlockLength = static_cast<uint16_t>(rest != 0 ? rest : r.RxBlockSize());
    uint32_t cps = MeasuredCps(c.RxStartTick, c.RxFilePosition - static_cast<int32_t>(r.RxResumeOffset));
    WriteTransferLog(m, result, c.RxFilePosition, m.options().LinkRate, cps, r.RxNakSeekCount, 0,
                     lastBlockLength, r.destinationPath);
    c.RxSkippedBytes += static_cast<int32_t>(size) - c.RxFilePosition;
    c.RxDoneBytes += static_cast<int32_t>(size);
    c.RxFilePosition = 0;
    ShowBatchProgress(m);
}

void AbandonSegmentedFile(Module& m) {
    ReceiveRecord& r = m.receive;
    if (!r.segmented) return;
    ReceiveRecord::SegmentedFile chain = std::move(*r.segmented);
    r.segmented.reset();
    DropIncomplete(m, chain.spot, chain.identity);
    // The log has an 'H' line for each segment that arrived; a program
    // reading it learns here that the file never was whole.
    WriteTransferLog(m, 'E', static_cast<int32_t>(chain.nextOffset), m.options().LinkRate, 0, 0, 0, 0,
                     chain.spot.shown());
    UseReceiveLine(m);
    ReportMessage(m, "%s was incomplete! Its segments stopped at byte %llu of %llu\r\n", chain.framePath,
                  static_cast<unsigned long long>(chain.nextOffset), static_cast<unsigned long long>(chain.totalSize));
}

void EndReception(Module& m) {
    CloseReceiveFile(m);
    AbandonSegmentedFile(m);
    ApplyDirectoryModes(m);
}

}  // namespace zv
