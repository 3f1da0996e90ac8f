// RESTART: the receiver asks the sender to start its current file over
// under the next file number. It goes where the two sides no longer agree
// on which file is coming: an answer for a file not sent yet, a HEADER lost
// or damaged, DATA or VERIFY of a file whose HEADER never came.
//
// After a RESTART for a HEADER missing, what the sender sent before the
// RESTART reached it comes again: it is set aside, unanswered, until what
// follows comes after the RESTART.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// Why a RESTART went. The number is shown ("Restarting file (6)") and the
// host reads it to say the reason in words: each keeps its number.
enum class RestartReason : uint8_t {
    AckForLaterFile = 1,      // an ACK for a file this side has not sent yet
    NakForLaterFile = 2,      // a NAK for such a file
    SeekForLaterFile = 3,     // a SEEK for such a file
    VerifyWithoutHeader = 4,  // a VERIFY of a file whose HEADER never came
    HeaderDamaged = 5,        // a HEADER that failed its CRC
    HeaderMissing = 6,        // a HEADER, or this side's answer to it, was lost
    DataWithoutHeader = 7,    // DATA of a file whose HEADER was lost, or of one cut short
    NamesFrameLost = 8,       // the names frame of a file did not come
};

// Sends RESTART and says why.
void RequestRestart(Module& m, RestartReason reason);

// At a good HEADER numbered `number`: a number skipped asks for the HEADER
// missing before it; while such a RESTART is on its way, the HEADER just
// come is set aside (an empty file's silently, the first one with data until
// its DATA shows whether the RESTART was lost). True when set aside.
bool SetAsideForRestart(Module& m, uint8_t number, bool empty);
// A RESTART that asks for the file at hand again (its names frame was
// lost): the HEADER is set aside as one after a HEADER missing is.
void RestartForNames(Module& m, bool empty);
// Called with the remote's END: true when the HEADERs of its last announced
// files never came, and a RESTART now asks for them (the END is then held).
bool AskForMissingLastFiles(Module& m);

}  // namespace zv
