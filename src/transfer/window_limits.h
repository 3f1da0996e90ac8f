// How many blocks may be in flight, and how much the host's transmit queue
// may hold, while a file goes out.
//
// Where the window is decided, in order:
//   1. the settings: AckWindow, the user's or the default of 8 (settings/);
//   2. the handshake: the window the READYs agree on (NegotiatedWindow,
//      protocol/handshake);
//   3. the fit: blocks beyond it while a line with a round trip keeps up,
//      only where the window is the default on both sides (window_fit);
//   4. the back-off: errors narrow AckWindow, clean runs widen it again up
//      to the negotiated window (back_off, and CountCleanBlocks here).
// BlocksAllowedInFlight is the result; the queue limit bounds, besides it,
// what waits in the host's queue.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// Beyond the window only when it is the default one on both sides and no
// error has narrowed it: a window the user chose is kept.
bool WindowMayFit(const Module& m);
// Blocks that may be in flight: the agreed window plus what fitting it to
// the line's round trip added.
int32_t BlocksAllowedInFlight(const Module& m);
// The queue fill below which a new block of the current file may go out:
// about 0.6 s of data, and always room for one more block.
uint16_t TransmitQueueLimit(const Module& m);
// Whether a new block may go out with `inFlight` blocks in the window and
// `queued` bytes in the host's transmit queue.
bool MayQueueBlock(const Module& m, int32_t inFlight, uint16_t queued);
// Counts the blocks an acknowledgement newly covers; a long enough run of
// them widens the window.
void CountCleanBlocks(Module& m, uint16_t acked);

}  // namespace zv
