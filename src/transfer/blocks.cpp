/*
 * Integer arithmetic on sizes and block numbers, with no state kept; the functions that divide by
 * a block size need one that is not 0.
 */
#include "transfer/blocks.h"

namespace zv {

int32_t BlocksPerBlockOf(uint16_t size, uint16_t agreed) { return size != 0 && size < agreed ? agreed / size : 1; }

uint16_t UsableBlockSize(uint16_t negotiated) {
    if (negotiated == 0) return 1024;
    return negotiated > kMaxBlockSize ? kMaxBlockSize : negotiated;
}

uint32_t BlockCountFor(uint32_t size, uint16_t blockSize) {
    return size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

uint16_t BlockLength(uint32_t size, uint16_t blockSize, uint16_t blocks, uint16_t n) {
    uint32_t rest = size % blockSize;
    if (n == blocks && rest != 0) return static_cast<uint16_t>(rest);
    return blockSize;
}

int32_t BytesThrough(uint32_t size, uint16_t blockSize, uint16_t blocks, uint16_t n) {
    if (n == 0) return 0;
    // The n - 1 blocks before n are full: 2500 bytes in blocks of 1024 give 2048 + 452 for n = 3.
    return static_cast<int32_t>((n - 1u) * blockSize + BlockLength(size, blockSize, blocks, n));
}

uint32_t SegmentCount(uint64_t size, uint16_t blockSize) {
    uint64_t whole = SegmentBytes(UsableBlockSize(blockSize));
    // Rounds up, while an empty file still takes one HEADER.
    return size <= whole ? 1 : static_cast<uint32_t>((size + whole - 1) / whole);
}

bool IsLaterFile(uint8_t packet, uint8_t current) {
    // Taken modulo 256: 2 against 254 is 4 ahead, the reverse 252.
    auto ahead = static_cast<uint8_t>(packet - current);
    return ahead != 0 && ahead < 128;
}

}  // namespace zv
