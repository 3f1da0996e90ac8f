// Packet reception: collects received bytes into one frame at a time, watches
// for the remote's cancel (four CAN bytes in a row), keeps the receive
// time-out while a file comes in, and hands each complete frame to the
// handler of its message code.
#pragma once

#include <array>
#include <cstdint>

#include "link/deadline.h"
#include "transfer/blocks.h"
#include "transfer/transmitter.h"

namespace zv {

struct Module;

// The longest frame a peer may send: STX, the code, then the CRC and the
// largest payload (a full DATA header and the largest block) with every
// byte escaped, as a block of CAN bytes, of 91h/93h or of CR/'@' pairs
// nearly is, and the closing ESC.
inline constexpr int16_t kLongestFrame = 2 + 2 * (3 + kDataAtBytes + kMaxBlockSize) + 1;
// Room of the frame buffer; at most one byte less is ever held.
inline constexpr int16_t kRxBufferSize = kLongestFrame + 1;

struct ReceptionRecord {
    std::array<uint8_t, kRxBufferSize> RxBuffer{};   // the frame being collected, STX to ESC
    int16_t RxFill = 0;              // bytes held; 0: no frame open
    int16_t RxRead = 0;              // read index of the handlers
    uint16_t PayloadLength = 0;      // bytes the last TakePayload delivered
    uint8_t code = 0;                // message code of the frame being dispatched
    Deadline ReceiveDeadline;        // receive time-out
    // How long the frame being collected may keep the time-out away: as
    // long as the longest frame takes at the link's rate.
    Deadline frameArrival;
    // Frames on their way hold off the time-out only until this passes,
    // one time-out and one longest frame after the last good frame: frames
    // started over and over, none of them good, must not hold it for ever.
    Deadline holdLimit;
    bool frameGood = false;          // the frame being dispatched passed its check
    bool frameOurs = false;          // it is one this side sent a moment ago: an echo?
    // Receive time-outs since the last good frame, modulo 256.
    uint8_t unansweredTimeouts = 0;
    uint8_t previous = 0;            // the last byte taken from the link
    bool busy = false;               // ReceivePump is running
    int16_t lastErrorCode = 0;       // for CountRepeatedError
    uint8_t repeatCount = 0;         // equal codes in a row, modulo 256
    // Bytes were lost or damaged since the last full DATA packet: a short
    // DATA form may not be the block after the last one.
    bool sequenceInDoubt = false;
};

// Consumes what the host has received and dispatches complete frames.
void ReceivePump(Module& m);
// Dispatches the frame held in RxBuffer, then empties it.
void DispatchPacket(Module& m);
// Reports and counts a frame whose message code is unknown or does not fit
// what the frame holds.
void ReportBadMessageCode(Module& m, uint8_t code);
// Counts a failure (code > 0) or a success (code < 0); the same failure
// MaxError times in a row ends the transfer.
void CountRepeatedError(Module& m, int16_t code);
// The same for an error about one block, where `unit` blocks make one of
// the agreed size (blocks a resizing sender made smaller): only every
// unit-th counts, so the limit stands for as many bytes. `uncounted` keeps
// the ones not counted yet.
void CountRepeatedBlockError(Module& m, int16_t code, int32_t unit, int32_t& uncounted);
// Ends the transfer for a failure that repeated too often.
void GiveUpOnRepeatedErrors(Module& m, int16_t code);

}  // namespace zv
