// Finishing an incoming file: a complete one is cut to its announced size,
// stamped and kept; an incomplete one is deleted unless partial files are
// kept. Either way one transfer-log line is written.

#include <algorithm>

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/beneath.h"
#include "platform/files.h"
#include "protocol/extension.h"
#include "transfer/acknowledgement.h"
#include "transfer/tree_entry.h"
#include "transfer/incoming_file.h"
#include "transfer/real_names.h"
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

// Blocks of the incoming file here from the first on, with none missing
// between them.
uint16_t BlocksWholeFromStart(const ReceiveRecord& r) {
    if (r.FirstMissing != 0) return static_cast<uint16_t>(r.FirstMissing - 1);
    return static_cast<uint16_t>(r.received.FirstMissingFrom(static_cast<uint16_t>(r.HighestBlock + 1)) - 1);
}

// A remote that resizes its blocks closes a HEADER before its end and goes
// on under the next one from where the blocks it sent end (see
// transfer/block_resize.h). So, from such a remote, a file closed short
// keeps what arrived whole, unreported, as a chain of segments: the next
// HEADER shows whether it goes on, and if it does not, the chain is given
// up there with its message and log line (AbandonSegmentedFile). True when
// the file is kept so.
bool KeptForContinuation(Module& m) {
    ReceiveRecord& r = m.receive;
    if (!RemoteMayUse(m, capability::kResizedBlocks) || !r.rxNames || !r.rxSpot) return false;
    if (r.RxFile.error || r.writeFailed || m.driver.ExitCode != 0 || ComCarrierLost(m)) return false;
    const uint16_t whole = BlocksWholeFromStart(r);
    const uint64_t start = r.rxNames->segmentOffset;
    const uint64_t end = start + static_cast<uint64_t>(RxBytesThrough(m, whole));
    if (!r.segmented) {
        r.segmented = ReceiveRecord::SegmentedFile{std::move(*r.rxSpot), r.rxIdentity, r.rxNames->path,
                                                   r.rxNames->size, end};
    }
    ReceiveRecord::SegmentedFile& chain = *r.segmented;
    chain.nextOffset = std::max(chain.nextOffset, end);
    chain.cut = true;
    chain.cutStart = start;
    chain.cutBlockSize = r.RxBlockSize();
    BfClose(r.RxFile);
    m.counters.RxDoneBytes += static_cast<int32_t>(end - start);
    m.counters.RxFilePosition = 0;
    r.CurrentBlock = 0;
    r.lastClosedIncomplete = true;
    r.rxSpot.reset();
    ShowBatchProgress(m);
    return true;
}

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
    if (!complete && r.rxNames && RemoteMayUse(m, capability::kResizedBlocks)) {
        r.cutAnswer = {r.RxFileNumber(), static_cast<uint16_t>(BlocksWholeFromStart(r) + 1)};
    }
    if (!complete && KeptForContinuation(m)) return;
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
        // A sender that closed the file to go on in another block size
        // while its last answers were lost learns from a CLOSE repeated
        // that nothing is left to send.
        if (r.rxNames && RemoteMayUse(m, capability::kResizedBlocks)) {
            r.cutAnswer = {r.RxFileNumber(), static_cast<uint16_t>(blocks + 1), true};
        }
        ForgetKeptIncomplete(m, r.destinationPath);
        // A copy found whole here already was not received; an empty
        // file is, as its sender reports it sent.
        if (r.RxResumeOffset != size || size == 0) {
            UseReceiveLine(m);
            ReportMessage(m, "File %d received OK, %u cps, %s.\r\n", r.RxFileNumber(), c.RxCps,
                          DurationText(static_cast<uint16_t>(TicksSince(c.RxStartTick) * 10 / 182)));
        }
        const uint64_t end = r.rxNames ? r.rxNames->segmentOffset + size : size;
        // READY's count holds a file whose blocks were resized once.
        if (!r.rxNames || !ResizedFromRemote(m, *r.rxNames) || end >= r.rxNames->size) ++r.filesTaken;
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

void AnswerClose(Module& m, bool closedNow) {
    const ReceiveRecord::CutAnswer answer = m.receive.cutAnswer;
    if (answer.block == 0 || (answer.whole && closedNow)) return;
    SendCutAnswer(m, answer.file, answer.block);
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
