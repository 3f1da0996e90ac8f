// What the sending side's files share about the file in progress: the bytes
// through a block, the block line, the acknowledgement deadline, where this
// file's own packets end in the host's transmit queue, and its announcement.
#pragma once

#include <cstdint>

namespace zv {

struct Module;
struct OutgoingEntry;
struct TransmitRecord;

// File bytes in blocks 1 to n of the current file (or segment).
int32_t BytesThrough(const TransmitRecord& t, uint16_t n);
// The acknowledgement time-out starts again.
void ArmAckDeadline(TransmitRecord& t);
// Marks the end of what the transmitter has queued so far.
void MarkOwnBytes(Module& m);
// Whether bytes of this file's packets are still in the host's transmit
// queue, which holds `queued` bytes: the queue keeps the order of writing.
bool OwnBytesQueued(const Module& m, uint16_t queued);
void ShowBlockProgress(Module& m);
// The current file is empty and its answer has not come yet.
bool AwaitingEmptyAnswer(const TransmitRecord& t);
// The names frame (when the remote takes it) and the HEADER of the current
// file; the HEADER keeps the DOS name for a receiver that cannot use the
// real one.
void SendFileAnnouncement(Module& m, const OutgoingEntry& file);

}  // namespace zv
