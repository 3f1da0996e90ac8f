#include "transfer/transmitter.h"

#include <algorithm>
#include <cstring>

#include "files/outgoing_capabilities.h"
#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "platform/beneath.h"
#include "protocol/batch_end.h"
#include "transfer/back_off.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "protocol/extension.h"
#include "protocol/reception.h"
#include "transfer/blocks.h"
#include "transfer/real_names.h"
#include "transfer/verify.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "ui/transfer_log.h"

namespace zv {

namespace {

// Blocks acknowledged in a row, with no NAK, SEEK or time-out between
// them, after which the window widens by one.
constexpr uint16_t kCleanRunToWiden = 16;
// The shortest quiet spell after which a block in flight goes again; each
// time it goes without an answer the spell doubles, up to 64 times.
constexpr int32_t kLeastProbeWaitMs = 200;
constexpr uint8_t kLongestProbeDoubling = 6;
// Errors in a row, nothing acknowledged between them, after which a pause
// comes whatever its share: well before the receiver's limit of repeated
// errors (20 by default).
constexpr uint8_t kUrgentErrorRun = 12;

// New blocks one step sends at most, so that a step stays a bounded piece
// of work and reception gets its turn.
constexpr int16_t kMostBlocksPerStep = 16;

int32_t MillisecondsToTicks(int64_t ms) { return static_cast<int32_t>(ms * 182 / 10000); }

int32_t BytesThrough(const TransmitRecord& t, uint16_t n) {
    return zv::BytesThrough(t.fileSize, t.HeaderBlockSize, t.blockCount, n);
}

void ArmAckDeadline(TransmitRecord& t) { t.AckDeadline.Arm(MillisecondsToTicks(t.AckTimeout)); }

// Marks the end of what the transmitter has queued so far.
void MarkOwnBytes(Module& m) { m.transmit.ownBytesEnd = m.link.BytesQueued; }

// Whether bytes of this file's packets are still in the host's transmit
// queue, which holds `queued` bytes: the queue keeps the order of writing.
bool OwnBytesQueued(const Module& m, uint16_t queued) {
    uint32_t left = m.link.BytesQueued - queued;
    return static_cast<int32_t>(m.transmit.ownBytesEnd - left) > 0;
}

// Drawn at most every few ticks, as the bars are: on a fast line blocks
// come and go thousands of times a second.
void ShowBlockProgress(Module& m) {
    TransmitRecord& t = m.transmit;
    if (!TimeToPaint(m.status.txBlockPainted, t.LastSent <= 1 || t.LastAcked + 1 >= t.blockCount)) return;
    UseTransmitLine(m);
    ShowProgress(m, "Block %u (%ld bytes/w:%d) %u cps\r", t.LastSent, BytesThrough(t, t.LastSent), t.InFlight,
                 m.counters.TxCps);
}

// Beyond the window only when it is the default one on both sides and no
// error has narrowed it: a window the user chose is kept.
bool WindowMayFit(const Module& m) {
    const Settings& s = m.options();
    return !s.DisableAck && m.handshake.NegotiatedWindow == kDefaultAckWindow &&
           s.AckWindow == m.handshake.NegotiatedWindow;
}

// Blocks that may be in flight: the agreed window plus what fitting it to
// the line's round trip added.
int32_t BlocksAllowedInFlight(const Module& m) {
    return static_cast<int32_t>(m.options().AckWindow) + m.transmit.fit.extra;
}

// The names frame (when the remote takes it) and the HEADER of the current
// file; the HEADER keeps the DOS name for a receiver that cannot use the
// real one.
void SendFileAnnouncement(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    SendNamesFrame(m, NamesFrameFor(file, t.TxFile.handle, t.TxFileNumber, t.totalSize, t.segmentOffset));
    SendPacket(m, message::kHeader, t.FileHeader);
}

bool AwaitingEmptyAnswer(const TransmitRecord& t) { return t.emptyAnswerAwaited && !t.emptyAnswered; }

int StartFile(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    if (m.driver.ExitCode != 0) return 0;
    // A restart sends the same segment again; a new file starts at its
    // first.
    if (t.TxState == kTxOpen) t.segmentOffset = 0;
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
    // The queue keeps at most about 0.6 s of data and always room for one
    // more block.
    uint16_t firstBlock = t.blockCount == 1 ? BlockLength(t.fileSize, t.HeaderBlockSize, 1, 1) : t.HeaderBlockSize;
    int32_t limit = std::max<int32_t>(ComQueueSize() - firstBlock - 100, 10);
    uint32_t rate = m.options().LinkRate;
    // A line of unknown speed (rate 0) is limited by the queue alone.
    if (rate != 0 && rate / 16 < static_cast<uint32_t>(limit)) limit = static_cast<int32_t>(rate / 16);
    t.QueueLimit = static_cast<uint16_t>(limit);
    m.counters.TxStartTick = TicksNow();
    ArmAckDeadline(t);
    if (!t.AwaitingRecovery) {
        UseTransmitLine(m);
        ShowFileProgress(m, 0, static_cast<int32_t>(t.fileSize), 0);
    }
    t.TxState = kTxSending;
    return kTxSending;
}

// Counts the blocks an acknowledgement newly covers; a long enough run of
// them widens the window.
void CountCleanBlocks(Module& m, uint16_t acked) {
    TransmitRecord& t = m.transmit;
    if (acked <= t.LastAcked) return;
    const Settings& s = m.options();
    uint16_t newly = static_cast<uint16_t>(acked - t.LastAcked);
    t.ackedBlocks += newly;
    // Was the window full, within a block, when this came?
    bool full = static_cast<int32_t>(static_cast<uint16_t>(t.LastSent - t.LastAcked)) + 1 >= BlocksAllowedInFlight(m);
    FitAcknowledged(t.fit, acked, newly, s.AckWindow, full, WindowMayFit(m));
    t.cleanBlocks = static_cast<uint16_t>(std::min<int>(t.cleanBlocks + acked - t.LastAcked, kCleanRunToWiden));
    if (t.cleanBlocks < kCleanRunToWiden) return;
    t.cleanBlocks = 0;
    WidenWindow(m);
}

void AckTimedOut(Module& m, const OutgoingEntry& file, uint16_t queued) {
    TransmitRecord& t = m.transmit;
    ArmAckDeadline(t);
    t.AwaitingRecovery = false;
    t.cleanBlocks = 0;
    if (queued != 0) {
        CountRepeatedError(m, error_code::kFlowReleased);
        UseTransmitLine(m);
        ReportMessage(m, "Flow control released ");
        ComStatus(m, 1101);
        ComReleaseXoff(m);
    }
    if (++t.TimeoutCount > 4) {
        if (!ComCtsReady(m)) {
            CountRepeatedError(m, error_code::kCtsLockup);
            UseTransmitLine(m);
            ReportMessage(m, "CTS lockup!\r\n");
            RaiseExitCode(m, exit_code::kCtsLockup);
        } else {
            CountRepeatedError(m, error_code::kTooManyTimeouts);
            UseTransmitLine(m);
            ReportMessage(m, "Too many timeouts!\r\n");
            ComStatus(m, 1101);
            RaiseExitCode(m, exit_code::kNoResponse);
        }
        ++m.output.TxErrorLineCount;
        return;
    }
    if (AwaitingEmptyAnswer(t)) {
        // An empty file has no block to send again: its HEADER, or the
        // answer to it, was lost. It goes again under the same number, which
        // the receiver takes for the file it may already have.
        ReportTxError(m, "ACK timeout, resend header of file", t.TxFileNumber);
        ComStatus(m, 1101);
        CountRepeatedError(m, error_code::kAckTimeout);
        ++t.TxResendCount;
        SendFileAnnouncement(m, file);
        MarkOwnBytes(m);
        return;
    }
    if (t.LastSent == 0) t.LastSent = 1;
    ReportTxError(m, "ACK timeout, resend", t.LastSent);
    ComStatus(m, 1101);
    CountRepeatedError(m, error_code::kAckTimeout);
    // Many resends: go back over everything not acknowledged; else only the
    // last block again.
    t.LastSent = t.TxResendCount > t.LastAcked ? t.LastAcked : static_cast<uint16_t>(t.LastSent - 1);
    ++t.TxResendCount;
}

// Whether a new block may go out with `inFlight` blocks in the window and
// `queued` bytes in the host's transmit queue.
bool MayQueueBlock(Module& m, int32_t inFlight, uint16_t queued) {
    const TransmitRecord& t = m.transmit;
    bool windowOpen = m.options().DisableAck || inFlight <= BlocksAllowedInFlight(m);
    return t.LastSent < t.blockCount && windowOpen && !t.AwaitingRecovery && queued < t.QueueLimit;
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

// The window full or the whole file sent, the queue empty, and no answer
// for a while: the last blocks, or the answers to them, may have vanished
// whole (an overrun loses frame starts too), and nothing more would go that
// could show the receiver the gap. The oldest block not acknowledged goes
// again, less and less often until the next answer: far sooner than the
// acknowledgement time-out, which it does not replace.
void ProbeQuietLine(Module& m) {
    TransmitRecord& t = m.transmit;
    int32_t inFlight = static_cast<uint16_t>(t.LastSent - t.LastAcked);
    bool windowFull = inFlight >= BlocksAllowedInFlight(m);
    bool allSent = t.LastSent >= t.blockCount;
    if (m.options().DisableAck || !(windowFull || allSent) || t.AwaitingRecovery) return;
    // Every block acknowledged (or none to send: an empty file): nothing is
    // in flight to go again.
    if (t.LastAcked >= t.blockCount) return;
    // Each probe without an answer waits twice as long for the next.
    int32_t quiet = std::max({kLeastProbeWaitMs, 3 * t.fit.fastestMs, 2 * m.handshake.BlockTimeBudget});
    if (MillisecondsSince(t.lastAnswerMs) < quiet << std::min<uint8_t>(t.probes, kLongestProbeDoubling)) return;
    if (t.probes < 255) ++t.probes;
    t.lastAnswerMs = MillisecondsNow();
    auto oldest = static_cast<uint16_t>(t.LastAcked + 1);
    FitBlockSent(t.fit, oldest, true);
    // Not marked as the file's own bytes: their moving through the queue
    // must not put off the time-out, or a remote that is gone would be
    // given up later.
    if (SendDataBlock(m, oldest) != 0) m.batchEnd.RestartRequested = true;
}

int SendingStep(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    BatchEndRecord& control = m.batchEnd;
    const Settings& s = m.options();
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
        t.PendingAck = t.PendingNak = t.PendingSeek = 0;
        BfClose(t.TxFile);
        SendPacket(m, message::kClose);
        UseTransmitLine(m);
        ReportMessage(m, "Restarting file (%d)\r\n", t.LastSent);
        t.TxState = kTxReopen;
        return kTxReopen;
    }
    if (m.handshake.RemoteReadyType == 4) {
        m.handshake.RemoteReadyType = 0;
        t.AwaitingRecovery = false;
    } else if (m.handshake.RemoteReadyType == 3) {
        m.handshake.RemoteReadyType = 0;
        t.NextVerifyBlock = 1;
        t.VerifyActive = true;
    }
    if (t.PendingAck != 0 || t.PendingNak != 0 || t.PendingSeek != 0) {
        t.lastAnswerMs = MillisecondsNow();
        t.probes = 0;
    }
    if (t.PendingAck != 0) {
        CountCleanBlocks(m, t.PendingAck);
        t.LastAcked = t.PendingAck;
        t.PendingAck = 0;
        m.counters.TxFilePosition = BytesThrough(t, t.LastAcked);
        m.counters.TxCps = RateCps(m.counters.TxStartTick,
                                   m.counters.TxFilePosition - static_cast<int32_t>(t.TxResumeOffset));
        t.InFlight = static_cast<int16_t>(t.LastSent - t.LastAcked);
        CountRepeatedError(m, error_code::kAckAdvanced);
        if (s.Debug != 2) ShowBlockProgress(m);
        // An ACK is read while the receiving side may hold the output: the
        // figure is the outgoing file's, for its own bar.
        UseTransmitLine(m);
        ShowFileProgress(m, m.counters.TxFilePosition, static_cast<int32_t>(t.fileSize), m.counters.TxCps);
        ArmAckDeadline(t);
        t.TimeoutCount = 0;
        t.AwaitingRecovery = false;
    }
    t.InFlight = static_cast<int16_t>(static_cast<uint16_t>(t.LastSent - t.LastAcked + 1));
    const int16_t inFlight = t.InFlight;
    if (t.PendingNak != 0) {
        uint16_t k = t.PendingNak;
        // Taken before the pause: reception goes on inside it, and a NAK
        // that arrives there is the receiver's only request for its block,
        // to be acted on at the next step rather than wiped with this one.
        t.PendingNak = 0;
        t.cleanBlocks = 0;
        // The window fitted to a round trip is for a line that loses
        // nothing; one that damages blocks goes back to the window, so that
        // the blocks in flight beyond a gap stay few.
        t.fit.extra = 0;
        // Errors that come with nothing acknowledged between them are a
        // line or a receiver losing everything (an overrun): a pause may
        // let it recover, as it may once resends outnumber the blocks.
        bool inARow = t.TxResendCount > 0 && t.ackedBlocks == t.ackedAtError;
        t.ackedAtError = t.ackedBlocks;
        t.errorsInARow = inARow ? static_cast<uint8_t>(t.errorsInARow + 1) : 1;
        // So many that the receiver will soon give up on the repeated
        // errors: a pause whatever share the pauses have had.
        t.pauses.urgent = t.errorsInARow % kUrgentErrorRun == 0;
        ++t.TxResendCount;
        ReportTxError(m, "Resending block", k);
        CountRepeatedError(m, error_code::kResentAfterNak);
        if (t.TxResendCount > k || inARow) BackOff(m, k);
        FitBlockSent(t.fit, k, true);
        if (SendDataBlock(m, k) != 0) control.RestartRequested = true;
        MarkOwnBytes(m);
        if (t.LastSent == t.blockCount) --t.LastSent;
        t.TimeoutCount = 0;
        ArmAckDeadline(t);
        t.AwaitingRecovery = false;
    }
    if (t.PendingSeek != 0) {
        uint16_t target = t.PendingSeek;
        t.cleanBlocks = 0;
        if (t.AwaitingRecovery) {
            UseTransmitLine(m);
            ReportMessage(m, "Crash recovery at block %u\r\n", target);
        } else if (target < t.LastSent) {
            ReportTxError(m, "Seek back to", target);
            // Blocks lost beyond repair by NAKs: damage, as a NAK is.
            t.fit.extra = 0;
            BackOff(m, target);
        } else {
            ReportTxError(m, "Seek forward to", target);
        }
        t.LastSent = static_cast<uint16_t>(target - 1);
        // From block 1 on, nothing is acknowledged: 0, not a wrapped 65535,
        // which would count the whole file as acknowledged and let it pass
        // as sent as soon as its last block went out.
        t.LastAcked = target >= 2 ? static_cast<uint16_t>(target - 2) : 0;
        t.PendingSeek = 0;
        // An ACK still pending here came in during this step's pauses and
        // answers blocks sent before the SEEK: taken at the next step it
        // would move the window back below the seek point, and with nothing
        // in flight past it the sender would sit out its time-out.
        if (t.PendingAck != 0 && target >= 2 && t.PendingAck < target - 1) t.PendingAck = 0;
        if (t.AwaitingRecovery) {
            m.counters.TxStartTick = TicksNow();
            if (t.LastSent != 0) {
                t.TxResumeOffset = static_cast<uint32_t>(BytesThrough(t, t.LastSent));
                m.counters.TxSkippedBytes += static_cast<int32_t>(t.TxResumeOffset);
            }
        }
        t.AwaitingRecovery = false;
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
    if (t.AwaitingRecovery && t.NextVerifyBlock != 0 && t.VerifyActive && ComWritePending(m) < t.QueueLimit) {
        if (SendVerify(m, t.NextVerifyBlock) != 0) t.NextVerifyBlock = 0;
        else t.NextVerifyBlock = static_cast<uint16_t>(t.NextVerifyBlock + 100);
        MarkOwnBytes(m);
        t.TimeoutCount = 0;
        t.AckDeadline.Arm(static_cast<int32_t>((static_cast<int64_t>(t.AckTimeout) * 182 + 10920000) / 10000));
    }
    uint16_t queued = ComWritePending(m);
    if (MayQueueBlock(m, inFlight, queued)) {
        // Several blocks in one step while the window and the queue allow:
        // on a fast line one block a slice leaves the line idle between
        // the slices.
        int16_t sent = 0;
        do {
            QueueNewBlock(m, queued);
            ++sent;
            queued = ComWritePending(m);
        } while (sent < kMostBlocksPerStep && !control.RestartRequested && m.driver.ExitCode == 0 &&
                 MayQueueBlock(m, inFlight + sent, queued));
        // A line that drains at once never shows a changing queue, so chat
        // typed while a file goes out also rides between the blocks.
        ChatSend(m);
    } else {
        // The remote cannot answer blocks that have not left the queue, so
        // the time-out counts from when they stop moving. Only our own
        // packets count: our answers to the remote's file (the receive
        // time-out's among them) moving through the queue say nothing of
        // the remote, and would keep a dead remote's time-out from firing.
        bool ownQueued = OwnBytesQueued(m, queued);
        if (queued != t.LastQueueCount) {
            t.LastQueueCount = queued;
            if (ownQueued || t.ownBytesWaited) ArmAckDeadline(t);
            ChatSend(m);
        }
        t.ownBytesWaited = ownQueued;
        if (t.AckDeadline.Passed()) AckTimedOut(m, file, queued);
        else if (queued == 0) ProbeQuietLine(m);
    }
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
    SendPacket(m, message::kClose);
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
    t.HeaderBlockSize = UsableBlockSize(m.options().BlockSize);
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
    UseTransmitLine(m);
    // The user knows the file by the name it has here, whatever name the
    // remote was given for it.
    AnnounceFile(m, "Transmitting", ShownRealName(file), t.blockCount, static_cast<int32_t>(t.fileSize));
    return 0;
}

int SendDataBlock(Module& m, uint16_t n) {
    TransmitRecord& t = m.transmit;
    const Settings& s = m.options();
    uint16_t length = BlockLength(t.fileSize, t.HeaderBlockSize, t.blockCount, n);
    uint8_t* data = t.dataPacket.data() + kDataAtBytes;
    BfSeek(t.TxFile, static_cast<uint16_t>(n - 1));
    BfReadRecord(t.TxFile, data);
    if (t.TxFile.error) {
        UseTransmitLine(m);
        ReportMessage(m, "Read failure at %u\r\n", n);
        return 1;
    }
    t.dataPacket[kDataAtFileNumber] = t.TxFileNumber;
    WriteWord(t.dataPacket.data(), kDataAtBlockNumber, n);
    bool outOfSequence = n != t.NextInSequence;
    bool newTableForLoad = false;
    uint8_t* table = t.dataPacket.data() + kDataAtTable;
    SubstitutionTable current;
    std::copy_n(table, current.size(), current.begin());
    std::span<uint8_t> block(data, length);
    if (!s.CodeSubstitution) {
        current = kFixedTable;
    } else {
        ByteCounts counts = CountBytes(block);
        bool overloaded = TableLoad(counts, current) > 5;
        if (overloaded || outOfSequence) {
            current = ChooseTable(counts);
            newTableForLoad = overloaded;
        }
    }
    std::copy(current.begin(), current.end(), table);
    ApplySubstitution(block, current);
    if (n == 1) m.counters.TxStartTick = TicksNow();
    std::span<const uint8_t> packet(t.dataPacket.data(), kDataAtBytes + length);
    if (outOfSequence || !s.MinimalBlocks) {
        SendPacket(m, message::kDataFull, packet);
    } else if (newTableForLoad) {
        SendPacket(m, message::kDataTable, packet.subspan(kDataAtTable));
    } else {
        SendPacket(m, message::kDataBare, packet.subspan(kDataAtBytes));
    }
    t.NextInSequence = static_cast<uint16_t>(n + 1);
    t.lastSentAs[n % t.lastSentAs.size()] = ++t.dataSent;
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
        default:
            t.TxState = kTxOpen;
            return 0;
    }
}

}  // namespace zv
