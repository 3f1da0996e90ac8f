#include "transfer/block_resize.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/module.h"
#include "link/tick_clock.h"
#include "protocol/extension.h"
#include "transfer/back_off.h"
#include "transfer/blocks.h"
#include "ui/output.h"

namespace zv {

namespace {

// Bytes a DATA frame of `size` bytes takes on the line: the block, about
// one byte in 32 escaped, and the frame around it.
double FrameBytes(uint16_t size) { return size + size / 32.0 + 12.0; }

// The share of the line a block size carries where a frame of `current`
// bytes arrives whole with chance `whole`: a frame's chance of coming
// through falls with its length, as bit errors do.
double Carried(uint16_t size, uint16_t current, double whole) {
    return size / FrameBytes(size) * std::pow(whole, FrameBytes(size) / FrameBytes(current));
}

// The chance that a frame arrives whole, from `sent` frames answered of
// which `hits` were damaged; never taken below a twentieth, so that a run
// of losses does not make every size look worthless.
double WholeChance(uint32_t hits, uint32_t sent) {
    return 1.0 - std::min(0.95, static_cast<double>(hits) / std::max<uint32_t>(sent, 1));
}

uint16_t AgreedBlockSize(const Module& m) { return UsableBlockSize(m.options().BlockSize); }

bool ResizeInForce(const Module& m) {
    return ExtensionInForce(m, capability::kResizedBlocks) && !m.options().DisableAck;
}

uint16_t CurrentSize(const Module& m) {
    const uint16_t agreed = AgreedBlockSize(m);
    const uint16_t size = m.transmit.resize.size;
    return size != 0 && size < agreed ? size : agreed;
}

uint32_t Answered(const Module& m) {
    const TransmitRecord& t = m.transmit;
    return t.ackedBlocks - t.resize.ackedAtStart + t.resize.damaged;
}

void StartSize(Module& m, uint16_t size) {
    BlockResize& r = m.transmit.resize;
    r.size = size;
    r.cutTo = 0;
    r.ackedAtStart = m.transmit.ackedBlocks;
    r.damaged = 0;
}

// A shrink that carries this much more is made after one pause that did not
// help: bit errors that hit over a third of the frames.
constexpr double kClearGain = 1.4;

// What `size` carries against `current`, from `sent` frames of `current`
// answered and `damaged` of them sent again.
double GainOf(uint16_t size, uint16_t current, uint32_t sent, uint32_t damaged) {
    const double whole = WholeChance(damaged, sent);
    return Carried(size, current, whole) / Carried(current, current, whole);
}

// The size the line calls for at `current`. Blocks lost to a receiver that
// overflows come in runs that a pause cures, and smaller blocks come
// through it no better: while a pause helps, or it is still to be seen
// whether one does, the damage is taken for no noise. One pause that did
// not help may only have been too short for what the queue still held; a
// shrink that would carry much more (bit errors hit most large frames) is
// made then all the same, one that would carry a little more waits until
// several pauses in a row, each longer than the last, did not help.
uint16_t CalledForSize(const Module& m, uint16_t current) {
    const std::optional<bool> helps = PausesHelp(m);
    if (!helps || *helps) return current;
    const TransmitRecord& t = m.transmit;
    const uint32_t sent = Answered(m);
    const uint16_t size = BetterBlockSize(current, AgreedBlockSize(m), sent, t.resize.damaged);
    if (size < current && !PausesNeverHelp(m) && GainOf(size, current, sent, t.resize.damaged) < kClearGain) {
        return current;
    }
    return size;
}

// A round trip quicker than this (a 1024-byte block at 1 Mbit/s) marks a
// line whose blocks are not worth making smaller.
constexpr int32_t kFastRoundTripMs = 10;
// How long a change waits for the last answers before it cuts anyway: the
// receiver's answer to the CLOSE tells where its blocks end whatever came.
constexpr int32_t kLeastDrainWaitMs = 20;

// A change costs a round trip and a HEADER: not worth it for the last few
// blocks of a file.
constexpr uint32_t kBlocksLeftWorthAChange = 16;

}  // namespace

uint16_t BetterBlockSize(uint16_t current, uint16_t agreed, uint32_t sent, uint32_t damaged) {
    if (sent == 0 || current == 0 || agreed == 0) return current;
    // The best size below and above, each by its own reading of the share
    // damaged: as seen, to shrink; as high as two more damaged frames
    // would make it, to grow (a clean stretch of small frames says little
    // of large ones), so that the size does not swing with chance. Growing
    // needs no margin beyond that: a larger block gains only its framing,
    // 1 % from 512 to 1024 bytes.
    auto best = [&](uint32_t hits, bool smaller) {
        const double whole = WholeChance(hits, sent);
        const double now = Carried(current, current, whole);
        uint16_t found = current;
        double most = now;
        for (uint16_t size = agreed; size >= kSmallestResizedBlock; size = static_cast<uint16_t>(size / 2)) {
            double carried = Carried(size, current, whole);
            if ((smaller ? size < current : size > current) && carried > most) {
                found = size;
                most = carried;
            }
            if (size % 2 != 0) break;
        }
        return std::pair{found, most / now};
    };
    if (sent >= kFramesBeforeShrinking && damaged >= kDamagedBeforeShrinking) {
        auto [size, gain] = best(damaged, true);
        if (size != current && gain >= 1.05) return size;
    }
    if (sent >= kFramesBeforeGrowing) {
        auto [size, gain] = best(damaged + 2, false);
        if (size != current && gain > 1.0) return size;
    }
    return current;
}

uint16_t NextHeaderBlockSize(const Module& m) { return ResizeInForce(m) ? CurrentSize(m) : AgreedBlockSize(m); }

bool HeaderResized(const Module& m) {
    const TransmitRecord& t = m.transmit;
    return ResizeInForce(m) && (t.resize.continuing || t.HeaderBlockSize != AgreedBlockSize(m));
}

int32_t BlocksPerAgreedBlock(const Module& m) { return BlocksPerBlockOf(m.transmit.HeaderBlockSize, AgreedBlockSize(m)); }

void NoteBlockDamaged(Module& m, uint16_t block) {
    BlockResize& r = m.transmit.resize;
    ++r.damaged;
    auto end = r.awaiting.begin() + r.awaitingCount;
    if (std::find(r.awaiting.begin(), end, block) == end && r.awaitingCount < r.awaiting.size()) {
        r.awaiting[r.awaitingCount++] = block;
    }
}

void NoteBlockAcked(Module& m, uint16_t block) {
    BlockResize& r = m.transmit.resize;
    auto end = r.awaiting.begin() + r.awaitingCount;
    auto found = std::find(r.awaiting.begin(), end, block);
    if (found == end) return;
    *found = *(end - 1);
    --r.awaitingCount;
}

void TakePendingBlockSize(Module& m) {
    TransmitRecord& t = m.transmit;
    // A change decided for a HEADER that is started over (or ended anyway):
    // the next one goes in the new size from its first block.
    if (t.resize.cutTo != 0) StartSize(m, t.resize.cutTo);
}

void SettleNewFileBlockSize(Module& m) {
    TransmitRecord& t = m.transmit;
    t.resize.continuing = false;
    if (!ResizeInForce(m)) return;
    // What the last file learnt of the line holds for this one from its
    // first block: no change is needed half-way.
    uint16_t size = t.resize.cutTo;
    if (size == 0) size = CalledForSize(m, CurrentSize(m));
    if (size != CurrentSize(m)) StartSize(m, size);
    t.resize.cutTo = 0;
}

void ConsiderResize(Module& m) {
    TransmitRecord& t = m.transmit;
    // Gone back to the first block (a SEEK): nothing to cut, and new blocks
    // must go. The change is looked at again.
    if (t.resize.cutTo != 0 && t.LastSent == 0) t.resize.cutTo = 0;
    if (!ResizeInForce(m) || t.resize.cutTo != 0 || t.AwaitingRecovery || t.VerifyActive) return;
    // A line that answers a block within a few milliseconds is held by the
    // work on each block more than by its own time: there a block sent
    // again costs little, and smaller blocks would cost more than they save.
    if (t.fit.fastestMs >= 0 && t.fit.fastestMs < kFastRoundTripMs && t.HeaderBlockSize == AgreedBlockSize(m)) return;
    const uint16_t current = t.HeaderBlockSize;
    const uint16_t size = CalledForSize(m, current);
    if (size == current) return;
    const uint64_t left = static_cast<uint64_t>(t.blockCount - t.LastSent) * current;
    if (left < uint64_t{kBlocksLeftWorthAChange} * std::max(current, size)) return;
    t.resize.cutTo = size;
}

bool CutDue(const Module& m) {
    const TransmitRecord& t = m.transmit;
    if (t.resize.cutTo == 0 || t.LastSent < 1 || t.LastSent >= t.blockCount) return false;
    if (t.PendingAck != 0 || t.PendingNak != 0 || t.PendingSeek != 0) return false;
    // Every block answered, the ones sent again included, or nothing more
    // coming: the receiver's SEEK says where its blocks end either way (an
    // ACK that only repeats one it sent is not sent again, so waiting for
    // it could be for ever).
    const bool answered = t.LastAcked == t.LastSent && t.resize.awaitingCount == 0;
    const int32_t wait = std::max(kLeastDrainWaitMs, 4 * t.fit.fastestMs);
    return answered || MillisecondsSince(t.lastAnswerMs) >= wait;
}

void NoteHeaderSent(Module& m) { m.transmit.resize.awaitingCount = 0; }

void TakeCut(Module& m) {
    TransmitRecord& t = m.transmit;
    const uint32_t sent = Answered(m);
    const uint32_t damaged = t.resize.damaged;
    UseTransmitLine(m);
    ReportMessage(m, "Going on in %u-byte blocks from byte %llu (%u of %u blocks sent again)\r\n", t.resize.cutTo,
                  static_cast<unsigned long long>(t.segmentOffset + t.fileSize), damaged, sent);
    StartSize(m, t.resize.cutTo);
    t.resize.continuing = true;
}

}  // namespace zv
