#include "transfer/transmitter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "files/outgoing_capabilities.h"
#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/beneath.h"
#include "protocol/batch_end.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/blocks.h"
#include "transfer/quiet_line.h"
#include "transfer/real_names.h"
#include "transfer/sender_answers.h"
#include "transfer/transmit_progress.h"
#include "transfer/verify.h"
#include "transfer/window_fit.h"
#include "transfer/window_limits.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "ui/transfer_log.h"

namespace zv {

namespace {

// New blocks one step sends at most, so that a step stays a bounded piece
// of work and reception gets its turn.
constexpr int16_t kMostBlocksPerStep = 16;

int StartFile(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    if (m.driver.ExitCode != 0) return 0;
    // A restart sends the same segment again; a new file starts at its
    // first.
    if (t.TxState == kTxOpen) {
        t.segmentOffset = 0;
        SettleNewFileBlockSize(m);
    } else {
        TakePendingBlockSize(m);
    }
    if (t.TxState == kTxNextSegment) t.segmentOffset += t.fileSize;
    t.skippedByRemote = false;
    m.counters.TxFilePosition = 0;
    t.TxResumeOffset = 0;
    m.output.TxErrorLineCount = 0;
    t.TxResendCount = 0;
    t.LastSent = 0;
    t.LastAcked = 0;
    t.LastQueueCount = 0;
    t.TimeoutCount = 0;
    t.VerifyActive = false;
    t.NextVerifyBlock = 1;
    t.AckTimeout = static_cast<uint32_t>(m.handshake.BlockTimeBudget) + 20000;
    t.AwaitingRecovery = m.options().CrashRecovery != 0;
    t.TxResult = 'h';
    t.dataPacket.fill(0);
    t.NextInSequence = 0;
    // The quiet spell of the line is measured within a file: a spell left
    // from the last file (or from before the first) would send a block of
    // this one before anything could have answered it.
    t.lastAnswerMs = MillisecondsNow();
    t.probes = 0;
    if (OpenTransmitFile(m, file) != 0) {
        t.TxState = kTxOpen;
        return 0;
    }
    t.emptyAnswerAwaited = t.blockCount == 0 && ExtensionInForce(m, capability::kEmptyAnswered);
    t.emptyAnswered = false;
    MarkOwnBytes(m);
    t.highestSent = 0;
    FitNewFile(t.fit);
    if (!t.pauses.started) {
        t.pauses.started = true;
        t.pauses.startMs = MillisecondsNow();
        if (WindowMayFit(m)) FitStart(t.fit, m.options().AckWindow, m.options().LinkRate);
    }
    t.QueueLimit = TransmitQueueLimit(m);
    m.counters.TxStartTick = TicksNow();
    ArmAckDeadline(t);
    if (!t.AwaitingRecovery) {
        UseTransmitLine(m);
        ShowFileProgress(m, 0, static_cast<int32_t>(t.fileSize), 0);
    }
    t.TxState = kTxSending;
    return kTxSending;
}

// Ends the pass over the file when the transfer failed, the carrier went,
// or the receiver asked to skip or restart it: the state to return, or
// nothing when the pass goes on.
std::optional<int> StopOrRestart(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    BatchEndRecord& control = m.batchEnd;
    auto finish = [&](char result) {
        t.TxResult = result;
        t.TxState = kTxFinishing;
        return kTxFinishing;
    };
    if (m.driver.ExitCode != 0) {
        UseTransmitLine(m);
        ReportMessage(m, "Transfer aborted!\r\n");
        return finish('e');
    }
    if (ComCarrierLost(m)) return finish('l');
    if (control.SkipRequested) {
        control.SkipRequested = false;
        UseTransmitLine(m);
        // A SKIP carries no reason: the receiver shows it on its side.
        ReportMessage(m, "File skipped by remote! It refused %s (the remote says why).\r\n", ShownRealName(file));
        t.skippedByRemote = true;
        return finish('e');
    }
    if (control.RestartRequested) {
        control.RestartRequested = false;
        // What was recorded for the pass given up answers blocks of a file
        // number no longer in use; carried into the next pass (perhaps of
        // another file) it would be acted on there.
        DropPendingAnswers(m);
        BfClose(t.TxFile);
        SendPacket(m, message::kClose);
        UseTransmitLine(m);
        ReportMessage(m, "Restarting file (%d)\r\n", t.LastSent);
        t.TxState = kTxReopen;
        return kTxReopen;
    }
    return std::nullopt;
}

// Crash recovery: the receiver's READY says whether it holds part of the
// file (it compares VERIFY packets) or not (the file goes from block 1).
void TakeRecoveryAnswer(Module& m) {
    TransmitRecord& t = m.transmit;
    const ReadyType answer = m.handshake.RemoteReadyType;
    if (answer == ReadyType::RecoveryNew) {
        m.handshake.RemoteReadyType = ReadyType::None;
        t.AwaitingRecovery = false;
    } else if (answer == ReadyType::RecoveryRuns) {
        m.handshake.RemoteReadyType = ReadyType::None;
        t.NextVerifyBlock = 1;
        t.VerifyActive = true;
    }
}

// The wait for the receiver's first answer (its READY, or a SKIP or
// RESTART) is bounded by the acknowledgement time-out, as any packet's:
// should that answer be lost, the file goes from block 1 (and a remote
// that is gone is given up after five). While VERIFY packets go out the
// receiver is comparing, and the deadline moves with each; after the
// last the normal time-out plus a minute applies.
// A VERIFY waits for room in the host's queue as a block does: a large
// file has hundreds of them, and on a line slower than the slices they
// would overflow any queue.
void SendNextVerify(Module& m) {
    TransmitRecord& t = m.transmit;
    if (!(t.AwaitingRecovery && t.NextVerifyBlock != 0 && t.VerifyActive && ComWritePending(m) < t.QueueLimit)) return;
    if (SendVerify(m, t.NextVerifyBlock) != 0) t.NextVerifyBlock = 0;
    else t.NextVerifyBlock = static_cast<uint16_t>(t.NextVerifyBlock + 100);
    MarkOwnBytes(m);
    t.TimeoutCount = 0;
    t.AckDeadline.Arm(static_cast<int32_t>((static_cast<int64_t>(t.AckTimeout) * 182 + 10920000) / 10000));
}

// Sends the next new block; `queued` is the host's transmit queue before it.
void QueueNewBlock(Module& m, uint16_t queued) {
    TransmitRecord& t = m.transmit;
    const Settings& s = m.options();
    ++t.LastSent;
    if (t.LastSent == t.LastAcked + 1) t.lastAnswerMs = MillisecondsNow();
    FitBlockSent(t.fit, t.LastSent, t.LastSent <= t.highestSent);
    t.highestSent = std::max(t.highestSent, t.LastSent);
    if (s.DisableAck) {
        m.counters.TxCps = RateCps(m.counters.TxStartTick, BytesThrough(t, static_cast<uint16_t>(t.LastSent - 1)) -
                                                               queued - static_cast<int32_t>(t.TxResumeOffset));
    }
    CountRepeatedError(m, error_code::kBlockSent);
    ShowBlockProgress(m);
    if (s.DisableAck) {
        m.counters.TxFilePosition = BytesThrough(t, t.LastSent);
        UseTransmitLine(m);
        ShowFileProgress(m, m.counters.TxFilePosition, static_cast<int32_t>(t.fileSize), m.counters.TxCps);
    }
    if (SendDataBlock(m, t.LastSent) != 0) m.batchEnd.RestartRequested = true;
    MarkOwnBytes(m);
    ArmAckDeadline(t);
}

// Sends new blocks while the window and the queue allow, `inFlight` in the
// window and `queued` bytes in the host's queue before the first.
void SendNewBlocks(Module& m, int32_t inFlight, uint16_t queued) {
    // Several blocks in one step while the window and the queue allow:
    // on a fast line one block a slice leaves the line idle between
    // the slices.
    int16_t sent = 0;
    do {
        QueueNewBlock(m, queued);
        ++sent;
        queued = ComWritePending(m);
    } while (sent < kMostBlocksPerStep && !m.batchEnd.RestartRequested && m.driver.ExitCode == 0 &&
             MayQueueBlock(m, inFlight + sent, queued));
    // A line that drains at once never shows a changing queue, so chat
    // typed while a file goes out also rides between the blocks.
    ChatSend(m);
}

// Every block sent is acknowledged: this HEADER is closed for the change
// of block size, and the receiver answers with a SEEK for the first block
// it does not have (an ACK says only that its own block is here).
int CloseForResize(Module& m) {
    TransmitRecord& t = m.transmit;
    SendPacket(m, message::kClose);
    BfClose(t.TxFile);
    DropPendingAnswers(m);
    t.resize.cutAnswer = 0;
    t.lastAnswerMs = MillisecondsNow();
    t.probes = 0;
    t.TimeoutCount = 0;
    ArmAckDeadline(t);
    t.TxState = kTxCutting;
    return kTxCutting;
}

// The rest of the file follows under the next HEADER, in the block size
// decided, from where the receiver's blocks end. Nothing of the part cut
// is reported sent or logged: the file is, once whole.
int CuttingStep(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    if (std::optional<int> stopped = StopOrRestart(m, file)) return *stopped;
    // Answers to blocks sent before the CLOSE say nothing now.
    DropPendingAnswers(m);
    if (t.resize.cutAnswer == 0) {
        WaitForCutAnswer(m);
        return kTxCutting;
    }
    if (t.resize.cutAnswer > t.blockCount) {
        // The receiver had every block, its last answers lost on the way:
        // the file is sent, and its CLOSE has gone already. The size
        // decided holds for the next file.
        t.resize.cutAnswer = 0;
        t.LastAcked = t.LastSent = t.blockCount;
        m.counters.TxFilePosition = static_cast<int32_t>(t.fileSize);
        t.TxResult = 'h';
        t.closeSent = true;
        t.TxState = kTxFinishing;
        return kTxFinishing;
    }
    const auto whole = static_cast<uint16_t>(std::min<uint16_t>(t.resize.cutAnswer - 1, t.LastSent));
    t.resize.cutAnswer = 0;
    t.fileSize = static_cast<uint32_t>(BytesThrough(t, whole));
    m.counters.TxDoneBytes += static_cast<int32_t>(t.fileSize);
    m.counters.TxFilePosition = 0;
    TakeCut(m);
    t.TxState = kTxNextSegment;
    return kTxNextSegment;
}

int SendingStep(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    if (std::optional<int> stopped = StopOrRestart(m, file)) return *stopped;
    TakeRecoveryAnswer(m);
    if (t.PendingAck != 0 || t.PendingNak != 0 || t.PendingSeek != 0) {
        t.lastAnswerMs = MillisecondsNow();
        t.probes = 0;
    }
    ActOnAck(m);
    // The window is counted as it stands before a NAK or a SEEK moves the
    // next block back.
    t.InFlight = static_cast<int16_t>(static_cast<uint16_t>(t.LastSent - t.LastAcked + 1));
    const int16_t inFlight = t.InFlight;
    ActOnNak(m);
    ActOnSeek(m);
    SendNextVerify(m);
    if (CutDue(m)) return CloseForResize(m);
    ConsiderResize(m);
    uint16_t queued = ComWritePending(m);
    if (MayQueueBlock(m, inFlight, queued)) SendNewBlocks(m, inFlight, queued);
    else WaitForAnswers(m, file, queued);
    bool more = t.LastSent < t.blockCount || t.LastAcked < t.blockCount || t.PendingAck != 0 || t.PendingNak != 0 ||
                AwaitingEmptyAnswer(t);
    t.TxState = more ? kTxSending : kTxFinishing;
    return t.TxState;
}

int FinishingStep(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    BatchCounters& c = m.counters;
    if (m.options().DisableAck) {
        c.TxCps = RateCps(c.TxStartTick, static_cast<int32_t>(t.fileSize - t.TxResumeOffset));
    }
    UseTransmitLine(m);
    ShowFileProgress(m, c.TxFilePosition, static_cast<int32_t>(t.fileSize), c.TxCps);
    if (t.TxResult == 'h') {
        UseTransmitLine(m);
        ReportMessage(m, "File %d sent OK, %u cps, %s.\r\n", t.TxFileNumber, c.TxCps,
                      DurationText(static_cast<uint16_t>(TicksSince(c.TxStartTick) * 10 / 182)));
        // A directory of a tree is no file, and a file in segments is sent
        // once its last segment is.
        if (t.countAsSent && file.directory) ++m.driver.DirectoriesSent;
        else if (t.countAsSent && t.segmentOffset + t.fileSize >= t.totalSize) ++m.driver.FilesSent;
        // An empty file the remote answered is known to be there.
        t.emptyFileSent = t.fileSize == 0 && !t.emptyAnswerAwaited;
    }
    if (!t.closeSent) SendPacket(m, message::kClose);
    t.closeSent = false;
    BfClose(t.TxFile);
    uint32_t rest = t.fileSize % t.HeaderBlockSize;
    auto lastBlock = static_cast<uint16_t>(rest != 0 ? rest : t.HeaderBlockSize);
    uint32_t cps = MeasuredCps(c.TxStartTick, c.TxFilePosition - static_cast<int32_t>(t.TxResumeOffset));
    WriteTransferLog(m, t.TxResult, c.TxFilePosition, m.options().LinkRate, cps, t.TxResendCount, 0, lastBlock,
                     file.path);
    c.TxSkippedBytes += static_cast<int32_t>(t.fileSize) - c.TxFilePosition;
    c.TxDoneBytes += static_cast<int32_t>(t.fileSize);
    c.TxFilePosition = 0;
    // The next segment follows one sent, and, with crash recovery, one the
    // receiver skipped: its copy of that part was found whole.
    bool goesOn = t.TxResult == 'h' || (t.skippedByRemote && m.options().CrashRecovery);
    if (goesOn && m.driver.ExitCode == 0 && t.segmentOffset + t.fileSize < t.totalSize) {
        t.resize.continuing = false;
        t.TxState = kTxNextSegment;
        return kTxNextSegment;
    }
    t.TxState = kTxOpen;
    return 0;
}

}  // namespace

int OpenTransmitFile(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    auto& header = t.FileHeader;
    header.fill(0);
    ++t.OutgoingFileCounter;
    t.TxFileNumber = static_cast<uint8_t>(t.OutgoingFileCounter);
    header[kHeaderFileNumber] = t.TxFileNumber;
    t.HeaderBlockSize = NextHeaderBlockSize(m);
    WriteWord(header.data(), kHeaderBlockSize, t.HeaderBlockSize);
    uint16_t time = 0;
    uint16_t date = 0;
    int64_t size = 0;
    if (file.directory) {
        // A directory of a tree goes as an empty file: nothing is opened.
        if (!plat::GetDirectoryDosTime(file.path, date, time)) {
            UseTransmitLine(m);
            ReportMessage(m, "Can't open transmit file '%s'\r\n", file.path);
            return 1;
        }
        t.segmentOffset = 0;
    } else {
        BfOpen(m, t.TxFile, file.path, m.driver.FileBufferSize, t.HeaderBlockSize, kOpenForSending,
               static_cast<int64_t>(t.segmentOffset));
        if (!t.TxFile.isOpen()) {
            UseTransmitLine(m);
            ReportMessage(m, "Can't open transmit file '%s'\r\n", file.path);
            return 1;
        }
        plat::GetFileDosTime(t.TxFile.handle, date, time);
        size = plat::FileLength(t.TxFile.handle);
    }
    WriteWord(header.data(), kHeaderTime, time);
    WriteWord(header.data(), kHeaderDate, date);
    const uint64_t segment = SegmentBytes(t.HeaderBlockSize);
    const bool inSegments = (AgreedCapabilities(m) & capability::kSegments) != 0;
    if (size < 0 || (size > static_cast<int64_t>(segment) && !inSegments) ||
        static_cast<uint64_t>(size) < t.segmentOffset) {
        // A count that does not fit 16 bits would announce a different file.
        BfClose(t.TxFile);
        UseTransmitLine(m);
        ReportMessage(m, "File too large to send with %u-byte blocks: '%s'\r\n", t.HeaderBlockSize, file.path);
        return 1;
    }
    t.totalSize = static_cast<uint64_t>(size);
    t.fileSize = static_cast<uint32_t>(std::min(t.totalSize - t.segmentOffset, segment));
    t.blockCount = static_cast<uint16_t>(BlockCountFor(t.fileSize, t.HeaderBlockSize));
    WriteLong(header.data(), kHeaderSize, t.fileSize);
    WriteWord(header.data(), kHeaderBlocks, t.blockCount);
    std::memcpy(header.data() + kHeaderName, file.wireName.data(), std::min<size_t>(file.wireName.size(), 13));
    SendFileAnnouncement(m, file);
    NoteHeaderSent(m);
    UseTransmitLine(m);
    // The user knows the file by the name it has here, whatever name the
    // remote was given for it.
    AnnounceFile(m, "Transmitting", ShownRealName(file), t.blockCount, static_cast<int32_t>(t.fileSize));
    return 0;
}

int TransmitStep(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    switch (t.TxState) {
        case kTxOpen:
        case kTxReopen:
        case kTxNextSegment:
            return StartFile(m, file);
        case kTxSending:
            return SendingStep(m, file);
        case kTxFinishing:
            return FinishingStep(m, file);
        case kTxCutting:
            return CuttingStep(m, file);
        default:
            t.TxState = kTxOpen;
            return 0;
    }
}

}  // namespace zv
