#include "protocol/batch_end.h"


#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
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
    const bool open = IncomingFileOpen(m);
    CloseReceiveFile(m);
    AnswerClose(m, open);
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
            if (m.handshake.RemoteReadyType != ReadyType::None) {
                if (!(m.handshake.RemoteReady[kReadyOptionFlags] & kOptPastHello)) SendReady(m, ReadyType::Reply);
                m.handshake.RemoteReadyType = ReadyType::None;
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

}  // namespace zv
