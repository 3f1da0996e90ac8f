/*
 * Encodes the banded test picture into memory with giflib. It fills a palette of 64 entries per
 * band, opens an encoder that writes through Append into the result vector, then feeds it random
 * entries of the band each row lies in. Closing the encoder completes the data, so the vector is
 * returned only after that.
 */
#include "gif_maker.h"

#include <gif_lib.h>

#include <random>
#include <stdexcept>

namespace zv::test {

namespace {

int Append(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// Moves towards the middle, so with k up to 15 a 255 goes down to 240 and a 0 up to 15 without
// wrapping.
uint8_t Shade(uint8_t base, int k) { return static_cast<uint8_t>(base > 127 ? base - k : base + k); }

}  // namespace

std::vector<uint8_t> MakeBandedGif(unsigned width, unsigned height, bool interlaced) {
    std::vector<uint8_t> out;
    GifColorType colours[256];
    for (int band = 0; band < 4; ++band) {
        for (int k = 0; k < 64; ++k) {
            colours[band * 64 + k] = {Shade(kBandColours[band][0], k / 4), Shade(kBandColours[band][1], k / 4),
                                      Shade(kBandColours[band][2], k / 4)};
        }
    }
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &Append, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr) == GIF_OK;
    // The fixed seed makes calls with the same arguments give the same picture.
    std::mt19937 random(1);
    std::vector<GifPixelType> line(width);
    // The encoder takes the lines in the order they are stored: pass by
    // pass for an interlaced picture.
    static constexpr unsigned kStart[] = {0, 4, 2, 1};
    // For 32 rows the passes store 4, 4, 8 and 16 of them.
    static constexpr unsigned kStep[] = {8, 8, 4, 2};
    for (int pass = 0; ok && pass < (interlaced ? 4 : 1); ++pass) {
        const unsigned start = interlaced ? kStart[pass] : 0;
        const unsigned step = interlaced ? kStep[pass] : 1;
        for (unsigned y = start; ok && y < height; y += step) {
            const unsigned band = y * 4 / height;
            for (GifPixelType& pixel : line) pixel = static_cast<GifPixelType>(band * 64 + random() % 64);
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing comes first in the condition so that it also happens when a line failed.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("cannot encode the GIF");
    return out;
}

}  // namespace zv::test
