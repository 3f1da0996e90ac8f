// Acknowledgements between the receiver of a file and its sender: ACK, NAK
// and SEEK carry a block reference (file number, block number); RESTART has
// no payload.
//
// The handlers only check the packet and record the block it names for the
// transmitter, which acts on it at its next step: between two steps several
// ACKs fold into the highest block, several NAKs or SEEKs into the lowest.
// A packet for an earlier file is a late answer and ignored; one for a later
// file means the two sides disagree about the batch and is answered with
// RESTART.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

inline constexpr uint16_t kBlockRefSize = 3;
inline constexpr uint16_t kLongNakSize = 41;

void OnAck(Module& m);
// `code` is 'N' or the long form 'M'.
void OnNak(Module& m, uint8_t code);
void OnSeek(Module& m);
// ACK, clamped to the block count; not for the last block while an earlier
// one is missing, and not twice for one DATA packet.
void SendAck(Module& m, uint16_t block);
void SendNak(Module& m, uint16_t block);
void SendSeek(Module& m, uint16_t block);

}  // namespace zv
