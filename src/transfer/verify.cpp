#include "transfer/verify.h"

#include <algorithm>

#include "host/host_records.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "protocol/crc32.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/acknowledgement.h"
#include "transfer/incoming_file.h"
#include "transfer/receiver.h"
#include "transfer/restart_request.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr uint16_t kCrcsPerPacket = 100;
constexpr uint16_t kVerifySize = 4 + 4 * kCrcsPerPacket;

void ShowVerifyRange(Module& m, uint16_t first, uint16_t count) {
    if (count >= 2) ShowProgress(m, "Verify blocks %u to %u", first, first + count - 1);
    else ShowProgress(m, "Verify block %u", first);
}

}  // namespace

int SendVerify(Module& m, uint16_t first) {
    TransmitRecord& t = m.transmit;
    if (first > t.blockCount) return 1;
    auto n = static_cast<uint16_t>(std::min<uint32_t>(t.blockCount - first + 1u, kCrcsPerPacket));
    UseTransmitLine(m);
    ShowVerifyRange(m, first, n);
    uint8_t payload[kVerifySize] = {};
    WriteWord(payload, 0, first);
    uint16_t count = 0;
    uint8_t* data = t.dataPacket.data() + kDataAtBytes;
    BfSeek(t.TxFile, static_cast<uint16_t>(first - 1));
    for (uint16_t i = 0; i < n; ++i) {
        if (i % 8 == 7) ShowProgress(m, ".");
        BfReadRecord(t.TxFile, data);
        // A read error cuts the packet short: count holds only the blocks already summed, and the
        // result is then 1.
        if (t.TxFile.error) break;
        WriteLong(payload, 4 + 4u * count, Crc32(data, t.HeaderBlockSize));
        ++count;
    }
    WriteWord(payload, 2, count);
    SendPacket(m, message::kVerify, std::span<const uint8_t>(payload, 4 + 4u * count));
    // A full packet gives 0 even if it held the last block: with 200 blocks, first 101 gives 0,
    // and a call with first 201 returns 1 at the top without sending.
    return count < kCrcsPerPacket ? 1 : 0;
}

void OnVerify(Module& m) {
    ReceiveRecord& r = m.receive;
    uint8_t payload[kVerifySize] = {};
    bool good = TakePayload(m, payload, kVerifySize) == 0;
    uint16_t first = ReadWord(payload, 0);
    uint16_t count = ReadWord(payload, 2);
    // The count must agree with what came: a remote without the extension
    // sends a CRC that does not cover the code.
    if (good && (count > kCrcsPerPacket || m.reception.PayloadLength != 4 + 4u * count)) good = false;
    if (!good) {
        UseReceiveLine(m);
        ReportMessage(m, "Bad VERIFY CRC\r\n");
        CountRepeatedError(m, error_code::kBadVerify);
        SendReady(m, ReadyType::RecoveryRuns);
        return;
    }
    if (!IncomingFileOpen(m)) {
        if (r.RxFileNumber() == 0) RequestRestart(m, RestartReason::VerifyWithoutHeader);
        return;
    }
    if (r.FirstMissing != 0 && !ReceiveMap::WithinReach(r.FirstMissing, r.CurrentBlock)) return;
    UseReceiveLine(m);
    ShowVerifyRange(m, first, count);
    const uint16_t blocks = r.RxBlockCount();
    // One past the last block of a file of 65535 blocks does not fit 16 bits.
    uint32_t resume = 0;
    uint16_t lastMatch = 0;
    uint8_t* data = r.dataBuffer.data() + kDataAtBytes;
    BfSeek(r.RxFile, static_cast<uint16_t>(first - 1));
    for (uint16_t i = 0; i < count; ++i) {
        auto b = static_cast<uint16_t>(first + i);
        if (i % 8 == 7) ShowProgress(m, ".");
        if (r.VerifyMismatch && r.FirstMissing != 0 &&
            (!ReceiveMap::WithinReach(r.FirstMissing, b) || !ReceiveMap::WithinReach(r.CurrentBlock, b))) {
            break;
        }
        BfReadRecord(r.RxFile, data);
        bool same = !r.RxFile.error && Crc32(data, r.RxBlockSize()) == ReadLong(payload, 4 + 4u * i);
        if (same) {
            lastMatch = b;
            r.received.Mark(b);
            if (b == static_cast<uint16_t>(r.HighestBlock + 1)) r.HighestBlock = b;
        } else if (!r.VerifyMismatch) {
            r.VerifyMismatch = true;
            // Blocks before this packet's that no packet has shown to be
            // the same (one came damaged and is to come again) are not
            // here: the file goes on from the first of them, never past.
            resume = std::min<uint32_t>(b, r.HighestBlock + 1u);
        }
    }
    // Identical only when every block from the first has been shown to be:
    // the last packet matching says nothing of one that came damaged.
    if (!r.VerifyMismatch && lastMatch == blocks && r.HighestBlock == blocks) resume = blocks + 1u;
    if (resume == 0) return;
    r.CurrentBlock = r.HighestBlock = static_cast<uint16_t>(resume - 1);
    if (resume > blocks) {
        UseReceiveLine(m);
        ReportMessage(m, "\rFiles are identical!\r\n");
        SkipIncoming(m, 1);
    } else {
        OtherFile other = resume == 1 ? KeepOtherFileAside(m) : OtherFile::No;
        if (other == OtherFile::Refused) return;
        UseReceiveLine(m);
        if (other == OtherFile::No) ReportMessage(m, "\rCrash recovery at block %u\r\n", resume);
        SendSeek(m, static_cast<uint16_t>(resume));
        --r.RxNakSeekCount;
        r.RxResumeOffset = static_cast<uint32_t>(RxBytesThrough(m, static_cast<uint16_t>(resume - 1)));
        m.counters.RxSkippedBytes += static_cast<int32_t>(r.RxResumeOffset);
    }
    m.counters.RxStartTick = TicksNow();
}

}  // namespace zv
