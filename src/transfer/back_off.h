// The transmitter's back-off after errors: a pause of a few block times,
// receiving all the while, and a window that errors narrow and clean runs
// of acknowledgements widen again.
#pragma once

#include <cstdint>
#include <optional>

namespace zv {

struct Module;

// The back-off pauses of a transfer: how long they may take in all.
struct PauseBudget {
    bool started = false;        // the first file has started
    int32_t startMs = 0;         // when it started, milliseconds since midnight
    int32_t pausedMs = 0;        // time spent in pauses since
    uint8_t sharePercent = 25;   // share of the time pauses may take
    uint8_t blocks = 0;          // block times a pause lasts; 0 not yet set
    bool urgent = false;         // the next pause comes whatever the share
    bool judging = false;        // a pause was made and its effect is yet to be judged
    bool helped = false;         // the last pause judged was followed by a clean run
    uint8_t unhelpedInARow = 0;  // pauses judged in a row, up to the last, that were not
    uint32_t ackedAtPause = 0;   // ackedBlocks when it ended
    uint32_t sentAtPause = 0;    // DATA packets sent in the transfer when it ended
    // The first error since then about a block sent after it: the run that
    // tells whether the pause helped ends there, whether or not that error
    // leads to a pause.
    bool errorSincePause = false;
    uint32_t ackedAtErrorSincePause = 0;
};

// Pauses a few block times, receiving all the while, and narrows the
// window (down to 2; by half where the last pause helped). Pauses take at
// most a share of the transfer's time, which grows while they help and
// shrinks while errors come back at once; without a pause the window stays
// as it is. `block` is the block the error names: one sent before the last
// pause has had its pause.
void BackOff(Module& m, uint16_t block);
// An error about `block` (a NAK acted on, a SEEK back): ends the clean run
// by which the last pause is judged.
void NoteErrorForPause(Module& m, uint16_t block);
// Whether pausing helps the line: the last pause was followed by a clean
// run (or was not, as far as is known yet); nothing while that is still to
// be seen. Before any pause: false.
std::optional<bool> PausesHelp(const Module& m);
// Several pauses in a row, each longer than the last, were followed by no
// clean run, the last one included: the errors come whatever the sender
// does (noise), not from a receiver that has to catch up.
bool PausesNeverHelp(const Module& m);
// After a run of clean acknowledgements: widens the window by one, up to
// the negotiated window, so one burst of noise does not slow every later
// file of the transfer.
void WidenWindow(Module& m);

}  // namespace zv
