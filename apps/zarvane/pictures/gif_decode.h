// The pixels of a GIF picture of which only the first bytes may have
// arrived. The picture is decoded from its start each time (giflib reading
// from memory), as far as the bytes go: the rows of its first image decoded
// so far are drawn on the logical screen, the rest stays transparent. A
// picture larger than the bounds, or one whose image does not lie on its
// screen, is not decoded at all; a damaged stream ends the decoding where
// the damage is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvane {

struct GifDecodeLimits {
    size_t maxPixels = 4096 * 4096;   // of the logical screen
};

struct DecodedGif {
    unsigned width = 0;                // logical screen, pixels; 0: nothing to show
    unsigned height = 0;
    std::vector<uint8_t> rgba;         // width x height, 4 bytes each, row by row
    unsigned rowsDecoded = 0;          // rows of the first image decoded so far
    bool complete = false;             // the first image is decoded whole
};

// Decodes `size` bytes at `bytes`, the start of a GIF picture.
DecodedGif DecodeGifPrefix(const uint8_t* bytes, size_t size, const GifDecodeLimits& limits = {});

}  // namespace zarvane
