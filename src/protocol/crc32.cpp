#include "protocol/crc32.h"

#include <libdeflate.h>

namespace zv {

// libdeflate computes the same reflected CRC (with carry-less multiply
// where the processor has it) but complements it on the way in and on the
// way out; complementing around its call gives our uncomplemented running
// value.
uint32_t CrcUpdate(uint32_t crc, const uint8_t* data, size_t length) {
    // Given no buffer, libdeflate answers with its initial value instead of
    // the CRC so far: an empty payload (a CLOSE after its code) would lose
    // the code's part.
    if (length == 0) return crc;
    return ~libdeflate_crc32(~crc, data, length);
}

uint32_t Crc32(const uint8_t* data, size_t length) { return CrcUpdate(0xFFFFFFFFu, data, length); }

}  // namespace zv
