// Arbitrary bytes as an incoming GIF picture, decoded as the terminal view
// decodes it while it arrives: whole, and cut short at a point the first
// byte chooses. Whatever comes in, the decoding ends, within its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pictures/gif_decode.h"

namespace {

// Small enough that a declared screen at the bound costs little per input.
constexpr zarvane::GifDecodeLimits kLimits{1 << 16};

void Check(const uint8_t* data, size_t size) {
    const zarvane::DecodedGif gif = zarvane::DecodeGifPrefix(data, size, kLimits);
    const size_t pixels = size_t{gif.width} * gif.height;
    if (pixels > kLimits.maxPixels || gif.rgba.size() != pixels * 4) std::abort();
    if (gif.complete && gif.rowsDecoded == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Check(data + 1, size - 1);
    Check(data + 1, (size - 1) * data[0] / 256);
    return 0;
}
