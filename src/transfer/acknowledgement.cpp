#include "transfer/acknowledgement.h"

#include <algorithm>

#include "host/host_records.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/blocks.h"
#include "transfer/receiver.h"
#include "transfer/restart_request.h"
#include "ui/output.h"

namespace zv {

namespace {

struct BlockRef {
    uint8_t file = 0;
    uint16_t block = 0;
};

// Reads the packet's BlockRef; false (after the report) when it is damaged.
// The block field shown is what could be read, unread bytes counting as 0.
bool TakeBlockRef(Module& m, uint8_t* area, uint16_t areaSize, const char* damaged, int16_t errorCode,
                  BlockRef& ref) {
    // From a remote without the extension the CRC covers the payload, not
    // the message code: a frame of another kind whose code was hit can pass
    // it. A block reference is exactly three bytes (the long NAK at least
    // three).
    bool good = TakePayload(m, area, areaSize) == 0;
    uint16_t length = m.reception.PayloadLength;
    if (good && (areaSize == kBlockRefSize ? length != kBlockRefSize : length < kBlockRefSize)) {
        good = false;
        m.reception.sequenceInDoubt = true;
    }
    ref.file = area[0];
    ref.block = ReadWord(area, 1);
    if (good) return true;
    UseReceiveLine(m);
    ReportMessage(m, damaged, ref.block);
    CountRepeatedError(m, errorCode);
    return false;
}

// Where the packet's file stands against the one being sent: true when it
// is the current file; a later one is reported and answered with RESTART.
bool ForCurrentFile(Module& m, const BlockRef& ref, const char* laterFormat, int16_t errorCode,
                    RestartReason reason) {
    uint8_t current = m.transmit.TxFileNumber;
    if (ref.file == current) {
        m.transmit.answerTaken = true;
        return true;
    }
    if (IsLaterFile(ref.file, current)) {
        UseReceiveLine(m);
        ReportMessage(m, laterFormat, ref.file, current, ref.block);
        CountRepeatedError(m, errorCode);
        RequestRestart(m, reason);
    }
    return false;
}

// How long an ACK may be held back: well inside the sender's quiet-line
// probe (200 ms at the least) and its time-out (seconds). On a line slower
// than a block in this time every ACK goes, just this much later.
constexpr int32_t kAckHoldMs = 20;

void SendRef(Module& m, uint8_t code, uint8_t file, uint16_t block) {
    uint8_t ref[kBlockRefSize] = {file, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
    SendPacket(m, code, ref);
}

void SendHeldAck(Module& m) {
    ReceiveRecord& r = m.receive;
    ReceiveRecord::HeldAck held = r.heldAck;
    r.heldAck = {};
    if (held.block == 0) return;
    r.LastAckSent = held.block;
    SendRef(m, message::kAck, held.file, held.block);
}

void SendBlockRef(Module& m, uint8_t code, uint16_t block) {
    ReceiveRecord& r = m.receive;
    // An ACK for the held block or beyond takes its place; any other
    // answer goes after it, as it would have without holding.
    if (code == message::kAck && r.heldAck.file == r.RxFileNumber() && block >= r.heldAck.block) r.heldAck = {};
    SendHeldAck(m);
    SendRef(m, code, r.RxFileNumber(), block);
}

// The window the remote sends with, as far as this side can tell: the one
// the handshake settled here, or the one in the remote's READY when that
// is smaller (two sides that both send files keep their own).
uint16_t SendersWindow(const Module& m) {
    const uint16_t remote = ReadyWindow(m.handshake.RemoteReady.data());
    return std::min(m.handshake.NegotiatedWindow, remote);
}

// Blocks one held ACK answers: a quarter of the window, at least 2. The
// sender's window narrows below the agreed one only after a NAK or a SEEK,
// and a file that had one gets every ACK, so a full run always fits in
// what the sender may have in flight.
uint16_t BlocksPerHeldAck(const Module& m) {
    return std::max<uint16_t>(2, static_cast<uint16_t>(SendersWindow(m) / 4));
}

bool MayHoldAck(const Module& m, uint16_t block) {
    const ReceiveRecord& r = m.receive;
    return ExtensionInForce(m, capability::kHeldAcks) && SendersWindow(m) > BlocksPerHeldAck(m) &&
           r.RxNakSeekCount == 0 && r.FirstMissing == 0 && block < r.RxBlockCount();
}

uint16_t ClampToFile(const Module& m, uint16_t block) {
    return block > m.receive.RxBlockCount() ? m.receive.RxBlockCount() : block;
}

}  // namespace

void OnAck(Module& m) {
    uint8_t area[kBlockRefSize] = {};
    BlockRef ref;
    if (!TakeBlockRef(m, area, kBlockRefSize, "Bad ACK CRC (%u)\r\n", error_code::kBadAck, ref)) return;
    if (!ForCurrentFile(m, ref, "Bad ACK batch %u %u (%u)\r\n", error_code::kAckLaterFile,
                        RestartReason::AckForLaterFile)) return;
    TransmitRecord& t = m.transmit;
    // Block 0 acknowledges nothing of a file with blocks; of an empty file
    // it is the remote's word that it took the HEADER.
    if (ref.block == 0 && t.blockCount == 0) t.emptyAnswered = true;
    NoteBlockAcked(m, ref.block);
    if (ref.block <= t.blockCount && (t.PendingAck == 0 || t.PendingAck < ref.block)) t.PendingAck = ref.block;
}

void OnNak(Module& m, uint8_t code) {
    // Any NAK, even a damaged one, means the line is bad: from now on every
    // block carries its full header and the full escape set is used.
    m.options().MinimalBlocks = 0;
    uint8_t area[kLongNakSize] = {};
    uint16_t size = code == message::kNakLong ? kLongNakSize : kBlockRefSize;
    BlockRef ref;
    if (!TakeBlockRef(m, area, size, "Bad NAK CRC (%u)\r\n", error_code::kBadNak, ref)) return;
    if (!ForCurrentFile(m, ref, "Bad NAK batch %u %u (%u)\r\n", error_code::kNakLaterFile,
                        RestartReason::NakForLaterFile)) return;
    TransmitRecord& t = m.transmit;
    if (ref.block > t.blockCount) return;
    uint16_t other = ref.block;
    if (t.PendingNak == 0 || t.PendingNak > ref.block) std::swap(other, t.PendingNak);
    if (other == 0 || other == t.PendingNak) return;
    auto named = t.otherNaks.begin() + t.otherNakCount;
    if (std::find(t.otherNaks.begin(), named, other) == named && t.otherNakCount < t.otherNaks.size()) {
        t.otherNaks[t.otherNakCount++] = other;
    }
}

void OnSeek(Module& m) {
    uint8_t area[kCutAnswerSize] = {};
    BlockRef ref;
    // Only a remote that resizes blocks sends the longer form, and only as
    // the answer to a CLOSE.
    const bool cutAnswers = RemoteMayUse(m, capability::kResizedBlocks);
    if (!TakeBlockRef(m, area, cutAnswers ? kCutAnswerSize : kBlockRefSize, "Bad SEEK CRC (%u)\r\n",
                      error_code::kBadSeek, ref)) return;
    const bool cutAnswer = m.reception.PayloadLength == kCutAnswerSize;
    if (cutAnswer && area[3] != kCutAnswerMark) {
        ReportBadMessageCode(m, message::kSeek);
        return;
    }
    if (!ForCurrentFile(m, ref, "Bad SEEK batch %u %u (%u)\r\n", error_code::kSeekLaterFile,
                        RestartReason::SeekForLaterFile)) return;
    TransmitRecord& t = m.transmit;
    // The answer to a CLOSE may name the block after the last: the
    // receiver has the whole file.
    if (cutAnswer && ref.block <= t.blockCount + 1u) t.resize.cutAnswer = ref.block;
    if (cutAnswer || ref.block > t.blockCount) return;
    if (t.PendingSeek == 0 || t.PendingSeek > ref.block) t.PendingSeek = ref.block;
}

void SendAck(Module& m, uint16_t block) {
    ReceiveRecord& r = m.receive;
    block = ClampToFile(m, block);
    // The last block is not acknowledged while a block is missing. When the
    // last block itself fills the gap, FirstMissing has already moved past
    // the file's end: nothing is missing, and without this ACK the sender
    // would wait out its time-out.
    bool missing = r.FirstMissing != 0 && r.FirstMissing <= r.RxBlockCount();
    if (missing && block == r.RxBlockCount()) return;
    if (block == r.LastAckSent) return;
    r.LastAckSent = block;
    SendBlockRef(m, message::kAck, block);
}

void AckInOrder(Module& m, uint16_t block) {
    ReceiveRecord& r = m.receive;
    // Where blocks come further apart than an ACK may be held, holding
    // gains nothing and only delays the answer: a slow line gets every ACK
    // at once, as without holding.
    int32_t now = MillisecondsNow();
    bool blocksCloseTogether = r.inOrderAtMs && MillisecondsSince(*r.inOrderAtMs) < kAckHoldMs;
    r.inOrderAtMs = now;
    if (!blocksCloseTogether || !MayHoldAck(m, block)) {
        SendAck(m, block);
        return;
    }
    if (r.heldAck.block == 0) r.heldAck = {r.RxFileNumber(), block, 0, now};
    r.heldAck.block = block;
    ++r.heldAck.blocks;
    if (r.heldAck.blocks >= BlocksPerHeldAck(m) || MillisecondsSince(r.heldAck.sinceMs) >= kAckHoldMs) {
        SendAck(m, block);
    }
}

void ReleaseHeldAck(Module& m) {
    ReceiveRecord& r = m.receive;
    if (r.heldAck.block == 0 || MillisecondsSince(r.heldAck.sinceMs) < kAckHoldMs) return;
    // Held for a file that has ended since: nothing waits for it.
    if (!IncomingFileOpen(m) || r.heldAck.file != r.RxFileNumber()) r.heldAck = {};
    SendHeldAck(m);
}

void SendNak(Module& m, uint16_t block) {
    block = ClampToFile(m, block);
    m.receive.LastNakSent = block;
    SendBlockRef(m, message::kNak, block);
    ++m.receive.RxNakSeekCount;
}

void SendCutAnswer(Module& m, uint8_t file, uint16_t block) {
    const uint8_t answer[kCutAnswerSize] = {file, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8),
                                            kCutAnswerMark};
    SendHeldAck(m);
    SendPacket(m, message::kSeek, answer);
}

void SendSeek(Module& m, uint16_t block) {
    block = ClampToFile(m, block);
    m.receive.LastSeekSent = block;
    SendBlockRef(m, message::kSeek, block);
    ++m.receive.RxNakSeekCount;
}

}  // namespace zv
