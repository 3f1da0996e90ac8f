// What the sender does with the receiver's answers that the acknowledgement
// handlers recorded since the last step (transfer/acknowledgement): an ACK
// moves the window on, a NAK sends its block again (and may back off), a
// SEEK moves the window to its block, back or forward, or starts a file
// the receiver holds part of (crash recovery).
#pragma once

namespace zv {

struct Module;

// The highest ACK recorded, if any.
void ActOnAck(Module& m);
// The NAKs recorded, if any: the lowest may back off, every one sends its
// block again.
void ActOnNak(Module& m);
// The lowest SEEK recorded, if any.
void ActOnSeek(Module& m);
// Forgets every answer recorded: they answer a HEADER given up or closed.
void DropPendingAnswers(Module& m);

}  // namespace zv
