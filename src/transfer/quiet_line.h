// The sender while nothing more may go out: the acknowledgement time-out,
// counted from when the file's own bytes stop moving through the host's
// queue, and the probe of a line that has gone quiet.
#pragma once

#include <cstdint>

namespace zv {

struct Module;
struct OutgoingEntry;

// A step that sends no new block; `queued` is the host's transmit queue.
void WaitForAnswers(Module& m, const OutgoingEntry& file, uint16_t queued);

}  // namespace zv
