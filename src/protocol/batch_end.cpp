#include "protocol/batch_end.h"

#include <algorithm>

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "protocol/escaping.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/receiver.h"
#include "transfer/restart_request.h"
#include "ui/chat.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr int32_t kDrainQuietTicks = 9;   // about half a second
// A bound, so a line that never stops cannot hold a slice for ever.
constexpr int32_t kDrainBytesPerSlice = 65536;

// These messages carry nothing, so nothing proves them but their emptiness:
// a frame with bytes after the code is some other message damaged.
bool TakeEmpty(Module& m, uint8_t code) {
    if (TakePayload(m, nullptr, 0) == 0) return true;
    ReportBadMessageCode(m, code);
    return false;
}

// The remote's batch is over: its END came, or its sign-off (which raises
// the remote-cancel code) came after every file it announced had arrived
// whole, so only its END was lost on the way.
bool RemoteBatchOver(const Module& m) {
    if (m.batchEnd.BatchEndReceived || m.receive.endHeld) return true;
    return m.driver.ExitCode == exit_code::kRemoteCancel && !IncomingFileOpen(m) &&
           m.receive.filesTaken >= m.handshake.RemoteFilesAnnounced;
}

}  // namespace

bool AwaitingRemoteEnd(const Module& m) {
    return m.batchEnd.BatchEndState == kBatchEndWaiting && !m.batchEnd.BatchEndReceived;
}

void OnSkip(Module& m) {
    if (!TakeEmpty(m, message::kSkip)) return;
    m.batchEnd.SkipRequested = true;
    m.transmit.answerTaken = true;
}

void OnRestart(Module& m) {
    if (!TakeEmpty(m, message::kRestart)) return;
    m.batchEnd.RestartRequested = true;
    // Whether anything answered the current file before this RESTART came:
    // what the receiver sends arrives in the order it was sent.
    m.transmit.restartBeforeAnswer = !m.transmit.answerTaken;
}

void OnBatchEnd(Module& m) {
    if (!TakeEmpty(m, message::kEnd)) return;
    if (AskForMissingLastFiles(m)) return;
    m.batchEnd.BatchEndReceived = true;
    // Files the sender goes back to for a RESTART come after its END.
    m.receive.awaitingRestart = false;
    UseReceiveLine(m);
    ShowProgress(m, "%d %s received.\r\n", m.driver.FilesReceived, m.driver.FilesReceived == 1 ? "file" : "files");
}

void OnClose(Module& m) {
    if (!TakeEmpty(m, message::kClose)) return;
    CloseReceiveFile(m);
}

int BatchEndStep(Module& m) {
    BatchEndRecord& b = m.batchEnd;
    switch (b.BatchEndState) {
        case kBatchEndStart:
            b.exitBeforeWait = m.driver.ExitCode;
            if (m.driver.ExitCode == exit_code::kLocalCancel) {
                b.BatchEndState = kBatchEndDone;
                break;
            }
            SendPacket(m, message::kEnd);
            // The receive time-out that sends END again counts from here.
            m.reception.ReceiveDeadline.Disarm();
            b.BatchEndState = kBatchEndWaiting;
            break;
        case kBatchEndWaiting:
            if (ComWritePending(m) == 0) ChatSend(m);
            if (ComCarrierLost(m) || m.driver.ExitCode != 0) {
                b.BatchEndState = kBatchEndDone;
                break;
            }
            // A chat that never sent or received anything is quiet already.
            if (b.BatchEndReceived && (!m.chat.ChatOpen || !m.chat.ChatActiveUntil.armed() ||
                                       m.chat.ChatActiveUntil.Passed())) {
                b.BatchEndState = kBatchEndDone;
                break;
            }
            if (m.handshake.RemoteReadyType != 0) {
                if (!(m.handshake.RemoteReady[kReadyOptionFlags] & kOptPastHello)) SendReady(m, ReadyType::Reply);
                m.handshake.RemoteReadyType = 0;
            }
            break;
        case kBatchEndDone:
        default:
            // Codes raised while waiting (the remote's sign-off CAN bytes
            // among them) are dropped once the remote's batch is over; a
            // failure from before the wait (a file that could not be sent)
            // stands.
            if (RemoteBatchOver(m) && m.driver.ExitCode != exit_code::kLocalCancel) {
                m.driver.ExitCode = b.exitBeforeWait;
            }
            b.BatchEndState = kBatchEndStart;
            return 0;
    }
    return b.BatchEndState;
}

int SignOffStep(Module& m) {
    BatchEndRecord& b = m.batchEnd;
    switch (b.SignOffState) {
        case kSignOffStart: {
            EndReception(m);
            ComSendCancelRun(m);
            b.signOffDeadline.Arm(kDrainQuietTicks);
            b.lastDrained = 0;
            b.SignOffState = kSignOffDraining;
            break;
        }
        case kSignOffDraining:
            // Everything that waits is drained in one go: a remote that
            // cancels repeats its ESC pair on every turn of its loop, and on
            // a fast line that piles up faster than a byte a slice could
            // take it away.
            for (int32_t taken = 0; taken < kDrainBytesPerSlice && b.SignOffState == kSignOffDraining; ++taken) {
                std::optional<uint8_t> byte = StageGet(m);
                if (!byte) {
                    // The remote signed off before this side got here (its
                    // CAN bytes followed its END in one read): nothing more
                    // is coming, so silence is not waited for.
                    if (b.remoteSignedOff) b.SignOffState = kSignOffDone;
                    break;
                }
                bool crlf = *byte == kLf && b.lastDrained == kCr;
                if (*byte == kCan || crlf || m.driver.CancelCount > 6) b.SignOffState = kSignOffDone;
                else b.signOffDeadline.Arm(kDrainQuietTicks);
                b.lastDrained = *byte;
            }
            if (b.signOffDeadline.Passed()) b.SignOffState = kSignOffDone;
            break;
        case kSignOffDone:
        default:
            // The sign-off has finished the incoming file: a remote whose
            // last CLOSE was lost with its END may only now have sent all.
            if (m.driver.ExitCode == exit_code::kRemoteCancel && RemoteBatchOver(m)) {
                m.driver.ExitCode = b.exitBeforeWait;
            }
            b.SignOffState = kSignOffStart;
            return 0;
    }
    return b.SignOffState;
}

namespace {

// Block times a pause lasts at first, and at most.
constexpr uint8_t kFirstPauseBlocks = 4;
constexpr uint8_t kLongestPauseBlocks = 16;
// Blocks acknowledged after a pause, before the next error, that show it
// let the line or the receiver recover.
constexpr uint32_t kRecoveredRun = 8;
// Bounds of the share of the transfer's time that pauses may take.
constexpr uint8_t kLeastShare = 3;
constexpr uint8_t kMostShare = 50;

// A pause of a few block times at the measured rate, but never longer than
// as many block times at the line rate: the measured rate comes from the
// acknowledged position, which may fall back on a bad line, and a rate of a
// few bytes a second would stop the transmitter for minutes at a time.
int32_t PauseLength(const Module& m, int32_t blocks) {
    uint16_t cps = m.counters.TxCps;
    // The block-time budget is four block times at the line rate.
    int32_t longest = m.handshake.BlockTimeBudget * blocks / 4;
    int32_t pause = cps != 0 ? blocks * static_cast<int32_t>(m.transmit.HeaderBlockSize) * 1000 / cps : longest;
    return std::min(pause, longest);
}

// How long the next pause may be: pauses take at most a share of the time
// since the first file started. A pause followed by a clean run of blocks
// helped (an overrun, a receiver or modem that had to catch up) and the
// share grows. Errors that came back at once either come whatever the
// sender does (noise on a fast line) or the pause was too short for what
// the line still held (a transmit buffer the sender cannot see): the next
// pause is longer, and the share shrinks, so that noise does not idle the
// line.
int32_t AllowedPause(Module& m) {
    TransmitRecord& t = m.transmit;
    PauseBudget& p = t.pauses;
    if (p.blocks == 0) p.blocks = kFirstPauseBlocks;
    if (p.judging) {
        p.helped = t.ackedBlocks - p.ackedAtPause >= kRecoveredRun;
        if (p.helped) {
            p.sharePercent = std::min<uint8_t>(p.sharePercent * 2, kMostShare);
        } else {
            p.sharePercent = std::max<uint8_t>(p.sharePercent * 3 / 4, kLeastShare);
            p.blocks = std::min<uint8_t>(p.blocks * 2, kLongestPauseBlocks);
        }
        p.judging = false;
    }
    bool urgent = p.urgent;
    p.urgent = false;
    if (urgent) return PauseLength(m, kFirstPauseBlocks);
    if (!p.started) return PauseLength(m, p.blocks);
    int64_t allowed = int64_t{MillisecondsSince(p.startMs)} * p.sharePercent / 100 - p.pausedMs;
    return static_cast<int32_t>(std::clamp<int64_t>(allowed, 0, PauseLength(m, p.blocks)));
}

}  // namespace

void BackOff(Module& m, uint16_t block) {
    Settings& s = m.options();
    TransmitRecord& t = m.transmit;
    // The blocks that were on their way when the last pause began fail
    // with the one that caused it; their errors are not news.
    if (t.pauses.sentAtPause != 0 && t.lastSentAs[block % t.lastSentAs.size()] <= t.pauses.sentAtPause) return;
    // Narrowing is backing off too, by a block a pause: where pauses do not
    // help (noise), a window of 2 would only leave the sender waiting on
    // every lost answer. Where the last one helped (a receiver losing what
    // overflows its buffer), the window is halved, so that a few pauses
    // bring what is in flight down to what the receiver holds; clean runs
    // widen it a block at a time.
    int32_t pause = AllowedPause(m);
    if (pause <= 0) return;
    if (s.AckWindow > 2) {
        s.AckWindow = t.pauses.helped ? std::max<uint16_t>(s.AckWindow / 2, 2) : s.AckWindow - 1;
        ShowOptionSummary(m);
    }
    int32_t start = MillisecondsNow();
    while (MillisecondsSince(start) < pause && m.driver.ExitCode == 0) {
        IdlePoll(m, 601);
        ReceivePump(m);
    }
    t.pauses.pausedMs += MillisecondsSince(start);
    t.pauses.judging = true;
    t.pauses.ackedAtPause = t.ackedBlocks;
    t.pauses.sentAtPause = t.dataSent;
}

void WidenWindow(Module& m) {
    Settings& s = m.options();
    if (s.DisableAck || s.AckWindow >= m.handshake.NegotiatedWindow) return;
    ++s.AckWindow;
    ShowOptionSummary(m);
}

}  // namespace zv
