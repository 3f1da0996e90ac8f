/*
 * Stores and loads 16-bit and 32-bit values low byte first, whatever the host's byte order or the
 * offset's alignment: 0x12345678 becomes 78 56 34 12. Bounds are not checked, so the caller must
 * provide the two or four bytes.
 */
#include "zarvane/records.h"

namespace zv {

uint16_t ReadWord(const uint8_t* base, size_t offset) {
    return static_cast<uint16_t>(base[offset] | (base[offset + 1] << 8));
}

void WriteWord(uint8_t* base, size_t offset, uint16_t value) {
    base[offset] = static_cast<uint8_t>(value);
    base[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t ReadLong(const uint8_t* base, size_t offset) {
    return static_cast<uint32_t>(ReadWord(base, offset)) | (static_cast<uint32_t>(ReadWord(base, offset + 2)) << 16);
}

void WriteLong(uint8_t* base, size_t offset, uint32_t value) {
    WriteWord(base, offset, static_cast<uint16_t>(value));
    WriteWord(base, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace zv
