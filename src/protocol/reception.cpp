#include "protocol/reception.h"

#include <algorithm>
#include <cstring>

#include "host/driver.h"
#include "host/module.h"
#include "link/serial_link.h"
#include "protocol/batch_end.h"
#include "protocol/echo_watch.h"
#include "protocol/escaping.h"
#include "protocol/extension.h"
#include "protocol/foreign_protocol.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "transfer/acknowledgement.h"
#include "transfer/real_names.h"
#include "transfer/receiver.h"
#include "transfer/verify.h"
#include "ui/chat.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr int32_t kFrameGapTicks = 200;    // about 11 s inside a long frame
constexpr int32_t kReceiveTimeoutTicks = 400;   // about 22 s between frames
// A sender gives up on a remote that stopped answering after this many
// acknowledgement time-outs; a side that only receives gives up after as
// long a silence.
constexpr int32_t kSenderTimeouts = 5;
constexpr int32_t kAckTimeoutExtraMs = 20000;   // over the block-time budget
// A line of unknown speed is taken as the slowest, so that a real frame
// is never cut short.
constexpr uint32_t kSlowestRate = 300;

// Ticks the longest frame takes at the link's rate (10 bits a byte).
int32_t LongestFrameTicks(uint32_t linkRate) {
    uint32_t rate = linkRate ? linkRate : kSlowestRate;
    int64_t milliseconds = int64_t{kLongestFrame} * 10 * 1000 / rate;
    return static_cast<int32_t>(milliseconds * 182 / 10000 + 1);
}

// Frames on their way may hold off the time-out until one time-out and one
// longest frame after now: armed at each good frame.
void ArmHoldLimit(Module& m) {
    m.reception.holdLimit.Arm(kReceiveTimeoutTicks + LongestFrameTicks(m.options().LinkRate));
}

// Bytes that travel between frames without anything being lost: the start
// sequence before a hello, the CR after a READY, the cancel and sign-off
// bytes, XON and XOFF.
bool IsProtocolFiller(uint8_t b) {
    switch (b) {
        case kCr:
        case 'Z':
        case 'V':
        case '*':
        case kCan:
        case kEsc:
        case kXon:
        case kXoff:
            return true;
        default:
            return false;
    }
}

// Stores one byte of the frame being collected, or drops it.
void StoreByte(Module& m, uint8_t b) {
    ReceptionRecord& r = m.reception;
    // Bytes between frames are ignored; any but the protocol's own mean
    // something on the line was lost or garbled.
    if (r.RxFill == 0 && b != kStx) {
        if (!IsProtocolFiller(b)) r.sequenceInDoubt = true;
        WatchForeignByte(m, b);
        return;
    }
    if (r.RxFill == 0) r.frameArrival.Arm(LongestFrameTicks(m.options().LinkRate));
    if (r.RxFill >= kRxBufferSize - 1) {
        UseReceiveLine(m);
        ReportMessage(m, "RxBuf Overflow! n=%d m=%d c=%d\r\n", r.RxFill, kRxBufferSize, b);
        r.RxFill = 0;
        r.sequenceInDoubt = true;
    }
    const Settings& s = m.options();
    if (s.XonHandshake) {
        // The port's flow control consumed these; copies that reach us are
        // line noise.
        if (b == kXon || b == kXoff) return;
        if ((b == 0x91 || b == 0x93) && s.AltEncoding) return;
    }
    r.RxBuffer[static_cast<size_t>(r.RxFill++)] = b;
}

void WatchCancel(Module& m, uint8_t b) {
    if (b != kCan) return;
    if (m.reception.previous == kCan) {
        // After our own cancel the remote's CAN bytes are its answer to it,
        // not a cancel of its own: the transfer ends as cancelled here.
        bool cancelledHere = m.driver.host.AbortRequest() == 2;
        if (++m.driver.CancelCount >= 4 && !cancelledHere) RaiseExitCode(m, exit_code::kRemoteCancel);
        // Read on the way to our own sign-off, they are the remote's: its
        // drain must not be waited for again.
        if (m.driver.CancelCount >= 4 && m.batchEnd.BatchEndReceived) m.batchEnd.remoteSignedOff = true;
    } else {
        m.driver.CancelCount = 1;
    }
}

// One received byte: stored, watched for a cancel, and the frame dispatched
// at its ESC.
void TakeByte(Module& m, uint8_t b) {
    ReceptionRecord& r = m.reception;
    StoreByte(m, b);
    if (b == kCan) {
        WatchCancel(m, b);
    } else if (b == kEsc && r.RxFill > 0) {
        DispatchPacket(m);
        // Only a frame that passed its check shows that the remote is
        // there: a lone ESC now and then, or frames that fail, must not
        // hold the receiver for ever; nor may our own frames come back.
        if (r.frameGood && !r.frameOurs) {
            NoteZarvaneHeard(m.foreign);
            r.ReceiveDeadline.Arm(kReceiveTimeoutTicks);
            ArmHoldLimit(m);
            r.unansweredTimeouts = 0;
        }
    }
    r.previous = b;
}

// How many of the first `length` bytes inside a frame need nothing but
// storing: up to the first CAN or ESC, or byte that StoreByte drops under
// XON/XOFF flow control.
size_t StorableRun(const uint8_t* data, size_t length, const Settings& s) {
    size_t run = RunWithout(data, RunWithout(data, length, kCan), kEsc);
    if (s.XonHandshake) {
        run = RunWithout(data, RunWithout(data, run, kXon), kXoff);
        if (s.AltEncoding) run = RunWithout(data, RunWithout(data, run, 0x91), 0x93);
    }
    return run;
}

// Whether this side's transmitter is still at work: it watches the remote
// through its own acknowledgement time-outs.
bool TransmitterWatchesRemote(const Module& m) {
    return static_cast<DriverState>(m.driver.host.DriverState()) == DriverState::Sending &&
           m.driver.CurrentOutgoing < m.outgoing.entries.size();
}

// Receive time-outs without a good frame after which a side that sends
// nothing itself takes the remote for gone: as long as a sender waits for
// its acknowledgements before it gives up, at the same line rate.
int32_t SilentTimeoutsToGiveUp(const Module& m) {
    int64_t senderWaitMs = int64_t{kSenderTimeouts} * (m.handshake.BlockTimeBudget + kAckTimeoutExtraMs);
    int64_t timeoutMs = int64_t{kReceiveTimeoutTicks} * 10000 / 182;
    int64_t timeouts = std::max<int64_t>(kSenderTimeouts, (senderWaitMs + timeoutMs - 1) / timeoutMs);
    // Never later than the limit of repeated errors would end it.
    return static_cast<int32_t>(std::min<int64_t>(timeouts, std::max<uint16_t>(m.options().MaxError, 1)));
}

// While the remote owes this side something (the rest of an incoming file,
// or its END), a silent line is answered after a while: the sender learns
// where we are and starts again from there; a lost END goes again.
void IdleCheck(Module& m) {
    ReceptionRecord& r = m.reception;
    bool fileOpen = IncomingFileOpen(m);
    if (!fileOpen && !AwaitingRemoteEnd(m)) return;
    if (!r.ReceiveDeadline.armed()) r.ReceiveDeadline.Arm(kReceiveTimeoutTicks);
    if (!r.ReceiveDeadline.Passed()) return;
    r.ReceiveDeadline.Disarm();
    uint16_t block = m.receive.CurrentBlock;
    if (!fileOpen) {
        // Ours may be the END that was lost, and the remote waits for it.
        SendPacket(m, message::kEnd);
    } else if (block != 0) {
        SendAck(m, block);
        SendSeek(m, static_cast<uint16_t>(block + 1));
    }
    ReportRxError(m, "Receive timeout");
    ComReleaseXoff(m);
    ++r.unansweredTimeouts;
    // A remote killed on a line that stays up (a cable, a pty) says nothing
    // more, not even a cancel: a side that only receives ends the transfer
    // as a sender ends it with a remote that no longer answers.
    if (!TransmitterWatchesRemote(m) && m.driver.ExitCode == 0 &&
        r.unansweredTimeouts >= SilentTimeoutsToGiveUp(m)) {
        UseReceiveLine(m);
        ReportMessage(m, "Remote not responding! Nothing came for %ld s.\r\n",
                      int32_t{r.unansweredTimeouts} * kReceiveTimeoutTicks * 10 / 182);
        RaiseExitCode(m, exit_code::kNoResponse);
        return;
    }
    CountRepeatedError(m, error_code::kReceiveTimeout);
    // Other failures in between break the run counted above without showing
    // that the remote is there: time-outs with no good frame between them
    // end the transfer as well, as for a silent remote.
    const uint16_t limit = m.options().MaxError;
    bool runEnded = r.lastErrorCode == error_code::kReceiveTimeout && r.repeatCount == limit;
    if (r.unansweredTimeouts == limit && !runEnded && m.driver.ExitCode == 0) {
        GiveUpOnRepeatedErrors(m, error_code::kReceiveTimeout);
    }
}

}  // namespace

void ReceivePump(Module& m) {
    ReceptionRecord& r = m.reception;
    if (r.busy) return;
    r.busy = true;
    ReleaseHeldAck(m);
    std::span<const uint8_t> staged = StagePeek(m);
    if (staged.empty()) {
        IdleCheck(m);
        r.busy = false;
        return;
    }
    // A long frame on its way keeps the time-out away, but only for as long
    // as a real one takes: a remote that dribbles bytes is not sending one.
    if (!r.holdLimit.armed()) ArmHoldLimit(m);
    if (r.RxFill >= 10 && !r.frameArrival.Passed() && !r.holdLimit.Passed()) r.ReceiveDeadline.Arm(kFrameGapTicks);
    for (; !staged.empty(); staged = StagePeek(m)) {
        // Inside a frame, bytes that ask for nothing but storing go in as a
        // run; the rest, and every byte between frames, one at a time.
        if (r.RxFill > 0) {
            size_t room = static_cast<size_t>(kRxBufferSize - 1 - r.RxFill);
            size_t run = StorableRun(staged.data(), std::min(staged.size(), room), m.options());
            if (run > 0) {
                std::memcpy(r.RxBuffer.data() + r.RxFill, staged.data(), run);
                r.RxFill = static_cast<int16_t>(r.RxFill + run);
                r.previous = staged[run - 1];
                StageTake(m, run);
                continue;
            }
        }
        uint8_t b = staged[0];
        StageTake(m, 1);
        TakeByte(m, b);
    }
    r.busy = false;
}

void DispatchPacket(Module& m) {
    ReceptionRecord& r = m.reception;
    r.RxRead = 0;
    r.frameGood = false;
    uint8_t code = kEsc;
    while (r.RxRead < r.RxFill) {
        code = r.RxBuffer[static_cast<size_t>(r.RxRead++)];
        if (code != kStx) break;
    }
    r.code = code;
    r.frameOurs = WatchFrameReceived(m, code, static_cast<int16_t>(r.RxRead - 1));
    using namespace message;
    switch (code) {
        case kAck: OnAck(m); break;
        case kClose: OnClose(m); break;
        case kDataFull:
        case kDataTable:
        case kDataBare: OnDataBlock(m, code); break;
        case kChat: ChatReceive(m); break;
        case kSkip: OnSkip(m); break;
        case kNakLong:
        case kNak: OnNak(m, code); break;
        case kHeader: OnFileHeader(m); break;
        case kRestart: OnRestart(m); break;
        case kReadyWithFiles:
            m.handshake.RemoteFileCount = 1;
            HandleReady(m);
            break;
        case kReadyNoFiles: HandleReady(m); break;
        case kSeek: OnSeek(m); break;
        case kVerify: OnVerify(m); break;
        case kEnd: OnBatchEnd(m); break;
        case kNamesFrame:
            // Only where both sides announced it is the frame known; for a
            // side that did not, and from a remote that did not, it is an
            // unknown code, as it always was.
            if (RemoteMayUse(m, capability::kNames)) OnNamesFrame(m);
            else ReportBadMessageCode(m, code);
            break;
        case kEsc: break;   // an empty frame
        default:
            ReportBadMessageCode(m, code);
            break;
    }
    ProbeForEcho(m);
    r.RxRead = 0;
    r.RxFill = 0;
}

void ReportBadMessageCode(Module& m, uint8_t code) {
    UseReceiveLine(m);
    ReportMessage(m, "Bad message code '%d'\r\n", code);
    CountRepeatedError(m, error_code::kBadMessageCode);
}

void GiveUpOnRepeatedErrors(Module& m, int16_t code) {
    ReportWarning(m, CutTo(Format("Excessive repeated errors! (%d)", code), 79));
    RaiseExitCode(m, exit_code::kRepeatedErrors);
}

void CountRepeatedError(Module& m, int16_t code) {
    ReceptionRecord& r = m.reception;
    if (code > 0) {
        if (code == r.lastErrorCode) {
            ++r.repeatCount;
            if (r.repeatCount == m.options().MaxError) GiveUpOnRepeatedErrors(m, code);
        } else {
            r.repeatCount = 1;
        }
    }
    r.lastErrorCode = code;
}

void CountRepeatedBlockError(Module& m, int16_t code, int32_t unit, int32_t& uncounted) {
    if (++uncounted < unit) return;
    uncounted = 0;
    CountRepeatedError(m, code);
}

}  // namespace zv
