// Block arithmetic shared by the transmitter and the receiver.
//
// Blocks of a file are numbered from 1; only the last can be shorter than
// the block size. A block count is 16 bits, so a file of more than 65535
// blocks cannot be described at all.
#pragma once

#include <cstdint>

namespace zv {

// The largest block the data buffers hold.
inline constexpr uint16_t kMaxBlockSize = 4096;
inline constexpr uint32_t kMaxBlockCount = 65535;

// The block size used for files: the negotiated one, within what the
// buffers hold (a block size of 0 cannot number anything).
uint16_t UsableBlockSize(uint16_t negotiated);
// size / blockSize, plus one for a remainder; may exceed 65535.
uint32_t BlockCountFor(uint32_t size, uint16_t blockSize);
// Blocks of `size` bytes that make one of `agreed` bytes: 1 unless `size`
// is smaller (and not 0). Blocks resized for a noisy line are the agreed
// size halved, so the division is exact.
int32_t BlocksPerBlockOf(uint16_t size, uint16_t agreed);
// Length of block n of a file of `blocks` blocks and `size` bytes.
uint16_t BlockLength(uint32_t size, uint16_t blockSize, uint16_t blocks, uint16_t n);
// Bytes of blocks 1 to n; 0 for n = 0.
int32_t BytesThrough(uint32_t size, uint16_t blockSize, uint16_t blocks, uint16_t n);
// A file of more than kMaxBlockCount blocks goes, where the remote agreed,
// as consecutive segments of at most that many blocks, each announced as a
// file of its own.
// Bytes of one full segment.
inline uint64_t SegmentBytes(uint16_t blockSize) { return uint64_t{kMaxBlockCount} * blockSize; }
// HEADERs a file of `size` bytes takes: 1, or its segments.
uint32_t SegmentCount(uint64_t size, uint16_t blockSize);
// Whether file number `packet` names a file after `current`. Numbers are 8
// bits and wrap after 255 to 0, so "after" means up to half the circle
// ahead: a late answer for file 255 is not taken for a file after 0.
bool IsLaterFile(uint8_t packet, uint8_t current);

}  // namespace zv
