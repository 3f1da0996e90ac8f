// The upper half of code page 437, the character set of DOS names and of
// the line-drawing text old peers send.
#pragma once

#include <array>
#include <cstdint>

namespace plat::detail {

// Unicode code point of each byte 0x80 to 0xFF, in byte order.
extern const std::array<char32_t, 128> kCp437UpperHalf;

}  // namespace plat::detail
