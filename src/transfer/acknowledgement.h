// Acknowledgements between the receiver of a file and its sender: ACK, NAK
// and SEEK carry a block reference (file number, block number); RESTART has
// no payload.
//
// The handlers only check the packet and record the block it names for the
// transmitter, which acts on it at its next step: between two steps several
// ACKs fold into the highest block and several SEEKs into the lowest; every
// NAK's block goes again (the lowest first, the others after it).
// A packet for an earlier file is a late answer and ignored; one for a later
// file means the two sides disagree about the batch and is answered with
// RESTART.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

inline constexpr uint16_t kBlockRefSize = 3;
inline constexpr uint16_t kLongNakSize = 41;
// Between two Zarvanes that resize blocks, the answer to a CLOSE of a file
// cut short: a SEEK of four bytes, the block reference and this mark, so
// that it is never taken for a SEEK sent before the CLOSE arrived.
inline constexpr uint16_t kCutAnswerSize = 4;
inline constexpr uint8_t kCutAnswerMark = 'C';

void OnAck(Module& m);
// `code` is 'N' or the long form 'M'.
void OnNak(Module& m, uint8_t code);
void OnSeek(Module& m);
// ACK, clamped to the block count; not for the last block while an earlier
// one is missing, and not twice for one DATA packet.
void SendAck(Module& m, uint16_t block);
// The ACK of a block taken in order with nothing missing before it: with
// held acknowledgements in force it waits until the run is a few blocks
// long (or a few milliseconds old), then one ACK answers them all; the
// last block of the file, and any block of a file that needed a NAK or a
// SEEK, is answered at once. Every other answer sends a held ACK first, so
// the remote sees the plain protocol's answers in their order, less the
// ACKs a later one covers.
void AckInOrder(Module& m, uint16_t block);
// Sends a held ACK whose time has come; called with every look at the line.
void ReleaseHeldAck(Module& m);
void SendNak(Module& m, uint16_t block);
void SendSeek(Module& m, uint16_t block);
// The answer to a CLOSE of a file cut short: the first block not here.
void SendCutAnswer(Module& m, uint8_t file, uint16_t block);

}  // namespace zv
