// Knowing a remote that speaks another file-transfer protocol.
//
// A ZMODEM program at the other end (sz sending, rz receiving) starts with
// a hex header: ZPAD ZPAD ZDLE 'B', then the frame type and four bytes of
// flags and a CRC-16 as fourteen lower-case hex digits. Its first headers
// are ZRQINIT (type 00, from a sender) and ZRINIT (type 01, from a
// receiver), repeated while it waits. Nothing of ours looks like that
// between frames (our start sequence has one '*', and a CAN never follows
// '*'), and eighteen bytes of this shape do not come out of line noise. The
// watch ends for good with the first good frame: a Zarvane is there then,
// and what looks foreign later is its data.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// The length of the hex header's start that is recognised.
inline constexpr uint8_t kForeignHeaderLength = 18;

struct ForeignProtocolRecord {
    uint8_t matched = 0;     // bytes of a ZMODEM hex header seen in a row
    bool zarvaneHeard = false;   // a good frame came: the watch is over
    bool reported = false;
};

// Looks at one byte received between frames; on a ZMODEM header, says so
// and ends the transfer as for a remote that does not answer.
void WatchForeignByte(Module& m, uint8_t byte);
// A good frame arrived.
inline void NoteZarvaneHeard(ForeignProtocolRecord& f) { f.zarvaneHeard = true; }

}  // namespace zv
