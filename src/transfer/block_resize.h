// Blocks that fit the line's noise.
//
// A block that a bit error hits is sent again whole, so on a noisy line a
// large block wastes more than it saves in framing: at one bit in 10000,
// a 1024-byte frame arrives whole about four times in ten and a 128-byte
// one nine times in ten. Between two Zarvanes that both take resized
// blocks, the transmitter counts the DATA frames it sends and the ones the
// receiver asks for again, works out from that share what each block size
// would carry, and when another size carries clearly more it lets the
// blocks in flight come home, closes the file's current HEADER where the
// acknowledged blocks end and goes on with the rest of the file under a new
// HEADER in blocks of that size (a continuation: a segment of the file, see
// docs/protocol-extensions.md). On a clean line it goes back to the agreed
// size the same way. The size found holds for the files after it, since
// the line is the same.
#pragma once

#include <array>
#include <cstdint>

namespace zv {

struct Module;

struct BlockResize {
    uint16_t size = 0;             // block size of the files from now on; 0: the agreed one
    uint16_t cutTo = 0;            // a change decided: the size the file goes on in; 0 none
    // What is known of the frames since `size` began: blocks answered by
    // an ACK (the transmitter's count when it began) and blocks asked for
    // again. Frames still on their way say nothing yet: on a fast line a
    // whole window goes before the first answer.
    uint32_t ackedAtStart = 0;
    uint32_t damaged = 0;
    bool continuing = false;       // the next HEADER goes on from a cut
    int32_t resentUncounted = 0;   // resends not yet counted as a repeated error
    uint16_t cutAnswer = 0;        // the receiver's answer to the CLOSE: its first block missing; 0 none yet
    // Blocks of the current HEADER sent again whose ACK has not come: a
    // change waits for them, since the part kept ends at the first gap.
    std::array<uint16_t, 32> awaiting{};
    uint8_t awaitingCount = 0;
};

// The smallest block worth sending: below it the framing eats what the
// noise leaves.
inline constexpr uint16_t kSmallestResizedBlock = 128;
// Frames answered at a size before a smaller one is considered, and
// damaged ones among them; frames answered before a larger one is.
inline constexpr uint32_t kFramesBeforeShrinking = 8;
inline constexpr uint32_t kDamagedBeforeShrinking = 3;
inline constexpr uint32_t kFramesBeforeGrowing = 64;

// The block size that carries most, from `sent` frames of `current` bytes
// answered, of which `damaged` had to go again, among the agreed size and its halves
// down to kSmallestResizedBlock; `current` when none carries enough more
// to be worth the change (a twentieth more to shrink; to grow back towards
// the agreed size, more even with two more frames damaged).
uint16_t BetterBlockSize(uint16_t current, uint16_t agreed, uint32_t sent, uint32_t damaged);

// A new file (not the next part of one): the size the line has called for
// so far, or a change decided too late for the file before.
void SettleNewFileBlockSize(Module& m);
// The same HEADER again (a RESTART) or the next part of the file: a change
// decided and not yet made is made now.
void TakePendingBlockSize(Module& m);
// The block size of the next HEADER.
uint16_t NextHeaderBlockSize(const Module& m);
// Whether the HEADER going out is one the plain protocol would not send:
// another block size than the agreed, or a continuation.
bool HeaderResized(const Module& m);
// Blocks of the current HEADER that make one of the agreed size.
int32_t BlocksPerAgreedBlock(const Module& m);
// Block `block` of the current file had to go again; an ACK named it.
void NoteBlockDamaged(Module& m, uint16_t block);
void NoteBlockAcked(Module& m, uint16_t block);
// Looks whether the current file should go on in another block size, and
// if so marks the change: no new block goes out until the ones in flight
// are acknowledged (see CutDue).
void ConsiderResize(Module& m);
// The change is marked and nothing is in flight any more: the HEADER is
// to be closed here.
bool CutDue(const Module& m);
// A HEADER went out.
void NoteHeaderSent(Module& m);
// The current HEADER was closed for the change: the next one goes on from
// its end in the new size.
void TakeCut(Module& m);

}  // namespace zv
