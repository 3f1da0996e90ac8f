// The sender while nothing more may go out: the acknowledgement time-out,
// counted from when the file's own bytes stop moving through the host's
// queue, and the probe of a line that has gone quiet.
#pragma once

#include <cstdint>

namespace zv {

struct Module;
struct OutgoingEntry;

// The quiet spell after which the next probe goes: it doubles with each
// probe that had no answer.
int32_t ProbeSpellMs(const Module& m);
// A step that sends no new block; `queued` is the host's transmit queue.
void WaitForAnswers(Module& m, const OutgoingEntry& file, uint16_t queued);
// A HEADER closed for a change of block size, while its receiver's SEEK,
// which says where the blocks it has end, has not come: the CLOSE again
// after a quiet spell, and the time-out as for a block.
void WaitForCutAnswer(Module& m);

}  // namespace zv
