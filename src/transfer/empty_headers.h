// The answer to the HEADER of an empty file, where both sides agreed on it.
//
// An empty file has no block for the receiver to acknowledge, and without
// the agreement its sender counts it sent as soon as the HEADER is out: a
// refusal cannot reach it. With it, the receiver answers each empty HEADER
// it takes (a file, or a directory entry) with ACK for block 0 and one it
// refuses with SKIP; one it sets aside while a RESTART of its own is on the
// way gets no answer but that RESTART. The sender waits for the answer as
// for an ACK, and at its time-out sends the names frame and HEADER again
// under the same file number. File numbers go up with every HEADER the
// sender makes, so the same number twice in a row can only be a HEADER sent
// again: it is answered as the first was, and nothing is taken twice.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// Empty HEADERs are answered in this transfer.
bool EmptyHeadersAnswered(const Module& m);
// Answers the empty HEADER just handled (the receiver's IncomingHeader) with
// `code`: message::kAck, message::kSkip (sent with the accounting of a
// refused file) or message::kRestart (already sent), and keeps the answer
// for a repeat.
void AnswerEmptyHeader(Module& m, uint8_t code);
// At a good HEADER: true when it is the empty HEADER answered last, sent
// again; it is then answered again as it was.
bool AnswerRepeatedEmptyHeader(Module& m, uint8_t number, bool empty);

}  // namespace zv
