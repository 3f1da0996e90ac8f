#include "protocol/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zv {

// zlib computes the same reflected CRC but complements it on the way in and
// on the way out; complementing around its call gives our uncomplemented
// running value.
uint32_t CrcUpdate(uint32_t crc, const uint8_t* data, size_t length) {
    uLong value = ~crc & 0xFFFFFFFFu;
    while (length > 0) {
        // zlib takes a uInt length; a longer run goes in pieces.
        auto piece = static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max()));
        value = crc32(value, data, piece);
        data += piece;
        length -= piece;
    }
    return ~static_cast<uint32_t>(value);
}

uint32_t Crc32(const uint8_t* data, size_t length) { return CrcUpdate(0xFFFFFFFFu, data, length); }

}  // namespace zv
