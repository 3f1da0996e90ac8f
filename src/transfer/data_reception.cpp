// DATA reception: undo the substitution, write the block at its place,
// record it, and answer so the sender fills every gap.

#include <algorithm>

#include "host/host_records.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "platform/file_error.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/acknowledgement.h"
#include "transfer/blocks.h"
#include "transfer/receiver.h"
#include "transfer/restart_request.h"
#include "transfer/substitution.h"
#include "ui/output.h"
#include "ui/status_window.h"
#include "zarvane/status_texts.h"

namespace zv {

namespace {

uint16_t BufferBlock(const ReceiveRecord& r) { return ReadWord(r.dataBuffer.data(), kDataAtBlockNumber); }

uint16_t RxBlockLength(const ReceiveRecord& r, uint16_t n) {
    return BlockLength(r.RxSize(), r.RxBlockSize(), r.RxBlockCount(), n);
}

// The disk refused what block `n` was written with: the file is refused,
// and nothing of it is acknowledged from now on.
void RefuseForDiskError(Module& m, uint16_t n) {
    ReceiveRecord& r = m.receive;
    // The file layer clears its error at the next good write; the file
    // stays marked so it is never taken for complete.
    std::string why = plat::LastFileError();
    bool skipSent = r.writeFailed;
    r.writeFailed = true;
    UseReceiveLine(m);
    ReportMessage(m, "Disk write failure! (%u): %s\r\n", n, why);
    // One SKIP a file: blocks already on their way fail too, and a
    // second SKIP arriving after the sender moved on would skip the
    // next file, which nothing is wrong with.
    if (!skipSent) SkipIncoming(m, n);
}

// False when the disk refused the block: it is then neither recorded nor
// acknowledged, and the file is refused.
bool WriteBlock(Module& m) {
    ReceiveRecord& r = m.receive;
    uint16_t n = BufferBlock(r);
    uint16_t length = RxBlockLength(r, n);
    uint8_t* data = r.dataBuffer.data() + kDataAtBytes;
    SubstitutionTable table;
    std::copy_n(r.dataBuffer.begin() + kDataAtTable, table.size(), table.begin());
    ApplySubstitution(std::span<uint8_t>(data, length), table);
    GifPreviewFeed(m, r.destinationPath, static_cast<int32_t>(n - 1) * r.RxBlockSize(), length, data);
    BfSeek(r.RxFile, static_cast<uint16_t>(n - 1));
    BfWriteRecord(r.RxFile, data);
    if (r.RxFile.error) {
        RefuseForDiskError(m, n);
        return false;
    }
    r.rxWritten = true;
    BatchCounters& c = m.counters;
    c.RxFilePosition = RxBytesThrough(m, n);
    c.RxCps = RateCps(c.RxStartTick, c.RxFilePosition - static_cast<int32_t>(r.RxResumeOffset));
    UseReceiveLine(m);
    // Drawn at most every few ticks, as the bars are; the first and last
    // block and any while a gap is open always.
    bool shown = TimeToPaint(m.status.rxBlockPainted, n <= 1 || n >= r.RxBlockCount() || r.FirstMissing != 0);
    if (shown) ShowProgressLiteral(m, FormatBlockLine({n, c.RxFilePosition, std::nullopt, c.RxCps}));
    CountRepeatedError(m, error_code::kBlockWritten);
    if (r.received.Has(n)) {
        if (shown) ShowProgress(m, "R");
        SendAck(m, n);
    }
    if (shown && r.FirstMissing != 0) ShowProgress(m, "E%u", r.FirstMissing);
    if (m.options().Debug <= 1) ShowFileProgress(m, c.RxFilePosition, static_cast<int32_t>(r.RxSize()), c.RxCps);
    return true;
}

// DATA of the file refused with SKIP or RESTART. Blocks that were on their
// way when the answer left arrive in rising order; a block again, or an
// earlier one, means the sender timed out without it: that answer was lost,
// and it goes again. Not for every block: a second SKIP that reached the
// sender after it moved on would skip the next file, which nothing is wrong
// with (and a second RESTART would start that one over).
void RepeatLostRefusal(Module& m) {
    ReceiveRecord& r = m.receive;
    uint16_t n = BufferBlock(r);
    if (n <= r.refusedHighest) {
        if (r.refusalAnswer == message::kSkip) SendPacket(m, message::kSkip);
        else RequestRestart(m, RestartReason::HeaderMissing);
    }
    r.refusedHighest = n;
}

// The stretches after a gap at which it is asked for again, and gone back
// to, and the damaged blocks in a row that end the transfer, are counted in
// blocks of the agreed size: blocks a resizing remote
// made smaller for a noisy line come several to one of those, while its
// resend waits in the same queue.
int32_t IncomingBlocksPerAgreedBlock(const Module& m) {
    if (!RemoteMayUse(m, capability::kResizedBlocks)) return 1;
    return BlocksPerBlockOf(m.receive.RxBlockSize(), UsableBlockSize(m.options().BlockSize));
}

void AnswerDamaged(Module& m, uint16_t overhead) {
    ReceiveRecord& r = m.receive;
    uint16_t blocks = r.RxBlockCount();
    uint16_t claimed = BufferBlock(r);
    bool claimedInFile = claimed >= 1 && claimed <= blocks;
    bool claimedHere = claimedInFile && r.received.Has(claimed);
    if (claimedInFile && !claimedHere) {
        r.CurrentBlock = claimed;
    } else if (r.CurrentBlock < blocks) {
        ++r.CurrentBlock;
    }
    int32_t expected = overhead + RxBlockLength(r, r.CurrentBlock);
    if (r.received.Has(r.CurrentBlock)) {
        // Nothing is lost, but the sender is waiting for an answer: after a
        // SEEK or a go-back with a narrow window this copy may be the only
        // block in flight. Say that the block it names is here, as a good
        // copy of it would.
        if (claimedHere) SendAck(m, claimed);
        return;
    }
    // Without a known gap every block up to HighestBlock is here, so the
    // first missing one is the next: the damaged packet's own block number
    // is not to be trusted, and taking it would let a gap below it go
    // unnoticed and a file with a hole pass as complete. HighestBlock can
    // lag behind blocks that filled a gap, so skip those: a gap named at a
    // block already present would never close.
    if (r.FirstMissing == 0) {
        r.FirstMissing = r.received.FirstMissingFrom(static_cast<uint16_t>(r.HighestBlock + 1));
    }
    int32_t n = m.reception.PayloadLength;
    const char* what = n == expected ? "Bad data CRC" : n < expected ? "Dropped bytes" : "Noise burst";
    ReportRxError(m, Format("%s %d %s", what, n - expected, ""));
    CountRepeatedBlockError(m, error_code::kBadData, IncomingBlocksPerAgreedBlock(m), r.damagedUncounted);
    SendNak(m, r.CurrentBlock);
}

void AnswerGood(Module& m) {
    ReceiveRecord& r = m.receive;
    const uint16_t blocks = r.RxBlockCount();
    // A gap filled.
    if (r.CurrentBlock == r.FirstMissing) {
        r.FirstMissing = r.received.FirstMissingFrom(r.FirstMissing);
        SendAck(m, r.CurrentBlock);
        if (r.FirstMissing >= r.HighestBlock) {
            r.FirstMissing = 0;
        } else if (IncomingBlocksPerAgreedBlock(m) > 1) {
            // The next gap, known since its blocks after it came: with many
            // small blocks in flight, its first NAK may have gone while the
            // sender answered only the lowest, and its stretch since is
            // long past the point where it would be asked for again.
            r.LastNakSent = 0;
            SendNak(m, r.FirstMissing);
        }
        return;
    }
    // A gap still open.
    if (r.FirstMissing != 0) {
        const int32_t unit = IncomingBlocksPerAgreedBlock(m);
        int32_t d = static_cast<int32_t>(r.CurrentBlock) - static_cast<int32_t>(r.FirstMissing);
        if (r.CurrentBlock >= blocks) {
            if (r.LastSeekSent == r.FirstMissing) r.LastSeekSent = 0;
            else SendSeek(m, r.FirstMissing);
        } else if (d > 0 && d % (10 * unit) == 0 && d <= 50 * unit) {
            r.LastNakSent = 0;
            SendNak(m, r.FirstMissing);
        } else if (d >= 60 * unit) {
            if (r.LastSeekSent == r.FirstMissing) r.LastSeekSent = 0;
            else if (r.PreviousBlock + 1 < r.FirstMissing) SendSeek(m, r.FirstMissing);
        }
    }
    if (r.CurrentBlock == static_cast<uint16_t>(r.HighestBlock + 1)) {
        r.HighestBlock = r.CurrentBlock;
        if (r.FirstMissing != 0 && r.CurrentBlock == blocks) {
            SendSeek(m, r.FirstMissing);
            return;
        }
        if (m.options().DisableAck && r.CurrentBlock < blocks) return;
        AckInOrder(m, r.CurrentBlock);
    } else if (r.CurrentBlock > r.HighestBlock + 1) {
        if (r.FirstMissing != 0) {
            SendAck(m, r.CurrentBlock);
        } else {
            r.FirstMissing = r.received.FirstMissingFrom(static_cast<uint16_t>(r.HighestBlock + 1));
            if (r.FirstMissing > blocks) {
                r.FirstMissing = 0;
                SendAck(m, r.CurrentBlock);
            } else if (r.LastNakSent == r.FirstMissing) {
                SendAck(m, r.CurrentBlock);
            } else {
                SendNak(m, r.FirstMissing);
                UseReceiveLine(m);
                ReportMessage(m, "Out of sequence %u (%u)\r", r.CurrentBlock, r.FirstMissing);
                CountRepeatedError(m, error_code::kDataOutOfSequence);
            }
        }
        r.HighestBlock = r.CurrentBlock;
    } else {
        // A repeat: if a long run from here is already present, tell the
        // sender to skip ahead over it.
        uint16_t e = r.CurrentBlock;
        while (r.received.Has(e) && e <= blocks) ++e;
        --e;
        if (static_cast<int32_t>(e) - static_cast<int32_t>(r.CurrentBlock) > 4 * IncomingBlocksPerAgreedBlock(m) &&
            e != r.LastSeekSent &&
            r.PreviousBlock + 1 < e) {
            SendSeek(m, e);
        } else {
            if (e == r.LastSeekSent) r.LastSeekSent = 0;
            SendAck(m, r.CurrentBlock);
        }
    }
}

}  // namespace

void OnDataBlock(Module& m, uint8_t code) {
    ReceiveRecord& r = m.receive;
    r.LastAckSent = 0;
    uint8_t* buffer = r.dataBuffer.data();
    uint16_t overhead = 0;
    uint8_t* into = buffer + kDataAtBytes;
    if (code == message::kDataFull) {
        overhead = kDataAtBytes;
        into = buffer;
    } else if (code == message::kDataTable) {
        overhead = kDataAtBytes - kDataAtTable;
        into = buffer + kDataAtTable;
    }
    bool good = TakePayload(m, into, static_cast<uint16_t>(overhead + kMaxBlockSize)) == 0;
    if (code != message::kDataFull) WriteWord(buffer, kDataAtBlockNumber, static_cast<uint16_t>(BufferBlock(r) + 1));
    if (!IncomingFileOpen(m)) {
        // DATA of a refused file is dropped, and tells whether the answer
        // went astray. DATA of a file whose HEADER never arrived (a frame
        // lost whole), or of one closed before it was complete, would be
        // dropped forever while the sender times out: ask it, once, to
        // start that file over.
        uint8_t file = buffer[kDataAtFileNumber];
        if (good && code == message::kDataFull && r.refusalPending && file == r.refusedFile) {
            RepeatLostRefusal(m);
            return;
        }
        bool lostHeader = IsLaterFile(file, r.lastHeaderNumber);
        bool cutShort = r.lastClosedIncomplete && file == r.RxFileNumber();
        if (good && code == message::kDataFull && (lostHeader || cutShort) && file != r.restartAskedFor) {
            r.restartAskedFor = file;
            RequestRestart(m, RestartReason::DataWithoutHeader);
        }
        return;
    }
    if (!good) {
        AnswerDamaged(m, overhead);
        return;
    }
    // The short forms stand for "the block after the last one"; after a
    // damaged frame or stray bytes that may not be true any more (a frame
    // lost whole leaves no trace but its noise). Until a full 'D' packet
    // arrives, ask for the block we need instead of guessing.
    ReceptionRecord& reception = m.reception;
    // A remote that never announced minimal blocks sends no short forms: one
    // here is a full packet whose code was hit (a remote without the
    // extension sends a CRC that does not cover the code).
    if (code != message::kDataFull && !(m.handshake.RemoteReady[kReadyOptionFlags] & kOptMinimalBlocks)) {
        AnswerDamaged(m, overhead);
        return;
    }
    if (code == message::kDataFull) {
        reception.sequenceInDoubt = false;
    } else if (reception.sequenceInDoubt) {
        uint16_t needed = r.FirstMissing != 0 ? r.FirstMissing : static_cast<uint16_t>(r.HighestBlock + 1);
        SendNak(m, std::min(needed, r.RxBlockCount()));
        return;
    }
    uint8_t fileNumber = buffer[kDataAtFileNumber];
    if (fileNumber != r.RxFileNumber()) {
        UseReceiveLine(m);
        ReportMessage(m, "Bad batch number %u %u\r\n", fileNumber, r.RxFileNumber());
        CountRepeatedError(m, error_code::kDataOtherFile);
        if (IsLaterFile(fileNumber, r.RxFileNumber())) RequestRestart(m, RestartReason::DataWithoutHeader);
        return;
    }
    uint16_t n = BufferBlock(r);
    // A block number outside the file, or a payload that is not the block's
    // length, cannot be written anywhere.
    if (n == 0 || n > r.RxBlockCount() || m.reception.PayloadLength != overhead + RxBlockLength(r, n)) {
        AnswerDamaged(m, overhead);
        return;
    }
    // After a failed write nothing more of the file is taken: the SKIP
    // went, and a block acknowledged now would say it is on the disk.
    if (r.writeFailed || !WriteBlock(m)) return;
    r.PreviousBlock = r.CurrentBlock;
    r.CurrentBlock = n;
    r.received.Mark(n);
    // Blocks wait in the file buffer after they are acknowledged; with the
    // last one missing in, the buffer goes to the disk before its answer,
    // so that a disk that refuses it refuses the file, not a sent file.
    if (r.AllBlocksHere()) {
        BfFlush(r.RxFile);
        if (r.RxFile.error) {
            RefuseForDiskError(m, n);
            return;
        }
    }
    AnswerGood(m);
}

}  // namespace zv
