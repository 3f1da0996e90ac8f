/*
 * Turns the state in TransmitRecord into byte positions, deadlines and progress lines, and
 * announces each file. Senders mark the running byte count after queuing packets, and a later
 * query compares that mark with what has left the queue.
 */
#include "transfer/transmit_progress.h"

#include "host/module.h"
#include "link/serial_link.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "protocol/names_frame.h"
#include "transfer/block_resize.h"
#include "transfer/real_names.h"
#include "transfer/blocks.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "zarvane/status_texts.h"

namespace zv {

namespace {

// 182 ticks make 10 seconds, so 20000 ms gives 364; the 64-bit product cannot overflow for 32-bit
// timeouts.
int32_t MillisecondsToTicks(int64_t ms) { return static_cast<int32_t>(ms * 182 / 10000); }

}  // namespace

int32_t BytesThrough(const TransmitRecord& t, uint16_t n) {
    return zv::BytesThrough(t.fileSize, t.HeaderBlockSize, t.blockCount, n);
}

void ArmAckDeadline(TransmitRecord& t) { t.AckDeadline.Arm(MillisecondsToTicks(t.AckTimeout)); }

void MarkOwnBytes(Module& m) { m.transmit.ownBytesEnd = m.link.BytesQueued; }

bool OwnBytesQueued(const Module& m, uint16_t queued) {
    // With 1000 bytes queued in total and 300 waiting, 700 have left; a mark at 800 means 100 are
    // still ours.
    uint32_t left = m.link.BytesQueued - queued;
    return static_cast<int32_t>(m.transmit.ownBytesEnd - left) > 0;
}

// Drawn at most every few ticks, as the bars are: on a fast line blocks
// come and go thousands of times a second.
void ShowBlockProgress(Module& m) {
    TransmitRecord& t = m.transmit;
    if (!TimeToPaint(m.status.txBlockPainted, t.LastSent <= 1 || t.LastAcked + 1 >= t.blockCount)) return;
    UseTransmitLine(m);
    ShowProgressLiteral(m, FormatBlockLine({t.LastSent, BytesThrough(t, t.LastSent), t.InFlight, m.counters.TxCps}));
}

// Holds an empty file in the sending state, since with no blocks it would otherwise finish at
// once.
bool AwaitingEmptyAnswer(const TransmitRecord& t) { return t.emptyAnswerAwaited && !t.emptyAnswered; }

void SendFileAnnouncement(Module& m, const OutgoingEntry& file) {
    TransmitRecord& t = m.transmit;
    NamesFrame frame = NamesFrameFor(file, t.TxFile.handle, t.TxFileNumber, t.totalSize, t.segmentOffset);
    if (HeaderResized(m)) frame.flags |= kNamesFlagResized;
    SendNamesFrame(m, frame);
    // FileHeader must be filled in before this call.
    SendPacket(m, message::kHeader, t.FileHeader);
}

}  // namespace zv
