// The frame CRC: CRC-32 of IEEE 802.3 (reflected, polynomial EDB88320h),
// started at FFFFFFFFh and, unlike the usual form, not complemented at the
// end. Frames carry its low 24 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv {

uint32_t Crc32(const uint8_t* data, size_t length);
// Continues a CRC over more bytes; Crc32 is CrcUpdate(0xFFFFFFFF, ...).
uint32_t CrcUpdate(uint32_t crc, const uint8_t* data, size_t length);

}  // namespace zv
