#include "transfer/sender_answers.h"

#include <algorithm>

#include "host/module.h"
#include "link/tick_clock.h"
#include "transfer/back_off.h"
#include "transfer/block_resize.h"
#include "transfer/data_packet.h"
#include "transfer/transmit_progress.h"
#include "transfer/window_fit.h"
#include "transfer/window_limits.h"
#include "ui/output.h"
#include "ui/status_window.h"

namespace zv {

namespace {

// Errors in a row, nothing acknowledged between them, after which a pause
// comes whatever its share: well before the receiver's limit of repeated
// errors (20 by default).
constexpr uint8_t kUrgentErrorRun = 12;

}  // namespace

void ActOnAck(Module& m) {
    TransmitRecord& t = m.transmit;
    if (t.PendingAck == 0) return;
    const Settings& s = m.options();
    CountCleanBlocks(m, t.PendingAck);
    t.LastAcked = t.PendingAck;
    t.PendingAck = 0;
    m.counters.TxFilePosition = BytesThrough(t, t.LastAcked);
    m.counters.TxCps = RateCps(m.counters.TxStartTick,
                               m.counters.TxFilePosition - static_cast<int32_t>(t.TxResumeOffset));
    t.QueueLimit = TransmitQueueLimit(m);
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

void ActOnNak(Module& m) {
    TransmitRecord& t = m.transmit;
    if (t.PendingNak == 0) return;
    BatchEndRecord& control = m.batchEnd;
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
    NoteBlockDamaged(m, k);
    NoteErrorForPause(m, k);
    ReportTxError(m, "Resending block", k);
    CountRepeatedBlockError(m, error_code::kResentAfterNak, BlocksPerAgreedBlock(m), t.resize.resentUncounted);
    if (t.TxResendCount > k || inARow) BackOff(m, k);
    auto sendAgain = [&](uint16_t block) {
        FitBlockSent(t.fit, block, true);
        if (SendDataBlock(m, block) != 0) control.RestartRequested = true;
        MarkOwnBytes(m);
    };
    sendAgain(k);
    // The others asked for in the same while go too, after it.
    std::sort(t.otherNaks.begin(), t.otherNaks.begin() + t.otherNakCount);
    for (uint8_t i = 0; i < t.otherNakCount && !control.RestartRequested; ++i) {
        const uint16_t other = t.otherNaks[i];
        ++t.TxResendCount;
        NoteBlockDamaged(m, other);
        ReportTxError(m, "Resending block", other);
        sendAgain(other);
    }
    t.otherNakCount = 0;
    if (t.LastSent == t.blockCount) --t.LastSent;
    t.TimeoutCount = 0;
    ArmAckDeadline(t);
    t.AwaitingRecovery = false;
}

void ActOnSeek(Module& m) {
    TransmitRecord& t = m.transmit;
    if (t.PendingSeek == 0) return;
    uint16_t target = t.PendingSeek;
    t.cleanBlocks = 0;
    if (t.AwaitingRecovery) {
        UseTransmitLine(m);
        ReportMessage(m, "Crash recovery at block %u\r\n", target);
    } else if (target < t.LastSent) {
        ReportTxError(m, "Seek back to", target);
        NoteBlockDamaged(m, target);
        NoteErrorForPause(m, target);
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

void DropPendingAnswers(Module& m) {
    TransmitRecord& t = m.transmit;
    t.PendingAck = t.PendingNak = t.PendingSeek = 0;
    t.otherNakCount = 0;
}

}  // namespace zv
