#include "transfer/quiet_line.h"

#include <algorithm>

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "transfer/data_packet.h"
#include "transfer/transmit_progress.h"
#include "transfer/window_fit.h"
#include "transfer/window_limits.h"
#include "ui/chat.h"
#include "ui/output.h"

namespace zv {

namespace {

// The shortest quiet spell after which a block in flight goes again; each
// time it goes without an answer the spell doubles, up to 64 times.
constexpr int32_t kLeastProbeWaitMs = 200;
constexpr uint8_t kLongestProbeDoubling = 6;

// The fifth time-out in a row gives the remote up: true when it has.
bool GiveUpAfterTimeouts(Module& m) {
    TransmitRecord& t = m.transmit;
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
        return true;
    }
    return false;
}

}  // namespace

int32_t ProbeSpellMs(const Module& m) {
    const TransmitRecord& t = m.transmit;
    int32_t quiet = std::max({kLeastProbeWaitMs, 3 * t.fit.fastestMs, 2 * m.handshake.BlockTimeBudget});
    return quiet << std::min<uint8_t>(t.probes, kLongestProbeDoubling);
}

namespace {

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
    if (GiveUpAfterTimeouts(m)) return;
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
    if (MillisecondsSince(t.lastAnswerMs) < ProbeSpellMs(m)) return;
    if (t.probes < 255) ++t.probes;
    t.lastAnswerMs = MillisecondsNow();
    auto oldest = static_cast<uint16_t>(t.LastAcked + 1);
    FitBlockSent(t.fit, oldest, true);
    // Not marked as the file's own bytes: their moving through the queue
    // must not put off the time-out, or a remote that is gone would be
    // given up later.
    if (SendDataBlock(m, oldest) != 0) m.batchEnd.RestartRequested = true;
}

}  // namespace

void WaitForAnswers(Module& m, const OutgoingEntry& file, uint16_t queued) {
    TransmitRecord& t = m.transmit;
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

void WaitForCutAnswer(Module& m) {
    TransmitRecord& t = m.transmit;
    if (t.AckDeadline.Passed()) {
        ArmAckDeadline(t);
        if (GiveUpAfterTimeouts(m)) return;
    }
    // The CLOSE, or the SEEK that answers it, may have been lost: the
    // CLOSE goes again as a block would, and the receiver answers it again.
    if (MillisecondsSince(t.lastAnswerMs) < ProbeSpellMs(m)) return;
    if (t.probes < 255) ++t.probes;
    t.lastAnswerMs = MillisecondsNow();
    SendPacket(m, message::kClose);
}

}  // namespace zv
