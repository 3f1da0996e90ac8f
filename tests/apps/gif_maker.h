// GIF pictures for tests, made with giflib's encoder: four bands of
// colour from top to bottom (red, green, blue, white), each pixel a
// slightly different shade from the 64 of its band, so the picture
// compresses little and its rows arrive spread over its bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace zv::test {

// Band colours, top to bottom, as RGB.
inline constexpr uint8_t kBandColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::vector<uint8_t> MakeBandedGif(unsigned width, unsigned height, bool interlaced = false);

}  // namespace zv::test
