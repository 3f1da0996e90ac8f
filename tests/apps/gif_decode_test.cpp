/*
 * Decodes GIF pictures made in memory, whole, cut short or damaged, and checks the size, row
 * count, alpha and colours that come back. MakeBandedGif gives the bytes, Decode hands over a
 * prefix of them, and Opaque and ExpectBandColour sample the RGBA result. Alpha tells painted
 * pixels from untouched ones, so it shows how far the decoder got.
 */
#include "pictures/gif_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_maker.h"

namespace {

using zarvane::DecodedGif;
using zarvane::DecodeGifPrefix;
using zv::test::kBandColours;
using zv::test::MakeBandedGif;
using Bytes = std::vector<uint8_t>;

constexpr unsigned kWidth = 40;
// 32 rows make four bands of 8 rows, and a first interlaced pass of 4 rows.
constexpr unsigned kHeight = 32;

// Where the image data begins: after the header, the global colour table
// and the image descriptor.
constexpr size_t kImageData = 13 + 3 * 256 + 10;

DecodedGif Decode(const Bytes& bytes, size_t size) { return DecodeGifPrefix(bytes.data(), size); }

// The first `part` of the image data, with all that comes before it.
size_t PartOf(const Bytes& bytes, double part) {
    // Only the image data is scaled, since the headers must stay whole. It starts at 13 + 768 + 10
    // = 791, so half of a 1791-byte picture is 791 + 500 = 1291 bytes. The picture must be longer
    // than 791 bytes, or the unsigned subtraction wraps.
    return kImageData + static_cast<size_t>(static_cast<double>(bytes.size() - kImageData) * part);
}

// The leftmost pixel stands for its whole row.
bool Opaque(const DecodedGif& gif, unsigned y) { return gif.rgba[(y * gif.width) * 4 + 3] == 0xFF; }

// The pixel at the left of row `y` is a shade of its band's colour.
void ExpectBandColour(const DecodedGif& gif, unsigned y) {
    const uint8_t* pixel = &gif.rgba[(y * gif.width) * 4];
    // With 32 rows, row 7 gives 28 / 32 = band 0, row 8 gives band 1 and row 31 gives 124 / 32 =
    // band 3.
    const uint8_t* band = kBandColours[y * 4 / gif.height];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], band[c], 16) << "row " << y << " channel " << c;
}

TEST(GifDecodeTest, WholePictureGivesEveryRowInItsColours) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in order");
        const Bytes bytes = MakeBandedGif(kWidth, kHeight, interlaced);
        const DecodedGif gif = Decode(bytes, bytes.size());
        ASSERT_EQ(gif.width, kWidth);
        ASSERT_EQ(gif.height, kHeight);
        EXPECT_TRUE(gif.complete);
        EXPECT_EQ(gif.rowsDecoded, kHeight);
        for (unsigned y = 0; y < kHeight; ++y) {
            ASSERT_TRUE(Opaque(gif, y)) << y;
            ExpectBandColour(gif, y);
        }
    }
}

TEST(GifDecodeTest, TruncatedPictureGivesItsFirstRows) {
    const Bytes bytes = MakeBandedGif(kWidth, kHeight);
    const DecodedGif gif = Decode(bytes, PartOf(bytes, 0.5));
    ASSERT_EQ(gif.width, kWidth);
    EXPECT_FALSE(gif.complete);
    // Half the data gives only roughly half the rows, because compression varies, so the count may
    // lie anywhere between 8 and 24. The lower bound also keeps rowsDecoded - 1 below from
    // wrapping.
    ASSERT_GT(gif.rowsDecoded, kHeight / 4);
    ASSERT_LT(gif.rowsDecoded, kHeight * 3 / 4);
    for (unsigned y = 0; y < kHeight; ++y) EXPECT_EQ(Opaque(gif, y), y < gif.rowsDecoded) << y;
    ExpectBandColour(gif, 0);
    ExpectBandColour(gif, gif.rowsDecoded - 1);
}

TEST(GifDecodeTest, TruncatedInterlacedPictureFillsTheRowsStillToCome) {
    const Bytes bytes = MakeBandedGif(kWidth, kHeight, true);
    // The first pass (every 8th row) is about an eighth of the data.
    const DecodedGif gif = Decode(bytes, PartOf(bytes, 0.25));
    ASSERT_GE(gif.rowsDecoded, kHeight / 8);
    EXPECT_FALSE(gif.complete);
    for (unsigned y = 0; y < kHeight; ++y) EXPECT_TRUE(Opaque(gif, y)) << y;
    // The last row, 31, is not in the first pass (0, 8, 16, 24). Its fill must come from a nearby
    // row such as 24, which lies in the same band.
    ExpectBandColour(gif, kHeight - 1);
}

TEST(GifDecodeTest, DamagedOrHostilePicturesGiveNothingOrTheirSoundRows) {
    const Bytes good = MakeBandedGif(kWidth, kHeight);
    // The image data begins with the LZW minimum code size.
    const size_t codeSize = kImageData;
    // The image descriptor must start here with its 2Ch marker. The offsets patched below depend
    // on it: left and top begin at codeSize - 9, width and height at codeSize - 5.
    ASSERT_EQ(good[codeSize - 10], 0x2C);
    auto changed = [&](size_t at, std::initializer_list<uint8_t> with) {
        Bytes bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
        return bytes;
    };
    Bytes garbledData = good;
    // Overwrites 200 bytes from the middle on, so the rows before the damage can still decode. The
    // picture must have at least 200 bytes in its second half.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 200; ++i) garbledData[i] = static_cast<uint8_t>(i * 37);
    struct Case {
        const char* name;
        Bytes bytes;
        bool screen;          // a logical screen is given
        unsigned mostRows;    // rows decoded at most
        bool drawn;           // some pixel may be painted
    };
    // Sizes and positions are 16-bit little-endian, so F0h FFh puts the image at 65520, far
    // outside a 40 x 32 screen: its rows may be decoded, but no pixel is painted. Offset 6 holds
    // the screen's own size.
    const Case cases[] = {
        {"nothing", {}, false, 0, false},
        {"not a GIF", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}, false, 0, false},
        {"header and colours alone", Bytes(good.begin(), good.begin() + 13 + 3 * 256), true, 0, false},
        {"a screen of 65535 x 65535", changed(6, {0xFF, 0xFF, 0xFF, 0xFF}), false, 0, false},
        {"an image far off its screen", changed(codeSize - 9, {0xF0, 0xFF, 0xF0, 0xFF}), true, kHeight, false},
        {"an image of 65535 x 65535", changed(codeSize - 5, {0xFF, 0xFF, 0xFF, 0xFF}), true, 0, false},
        {"LZW code size 12", changed(codeSize, {12}), true, 0, false},
        {"a garbled LZW stream", garbledData, true, kHeight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedGif gif = Decode(c.bytes, c.bytes.size());
        EXPECT_EQ(gif.width != 0, c.screen);
        // Widened to size_t first, so the product is not formed in unsigned. A refused screen has
        // width 0 and so needs an empty buffer.
        EXPECT_EQ(gif.rgba.size(), size_t{gif.width} * gif.height * 4);
        EXPECT_LE(gif.rowsDecoded, c.mostRows);
        if (!c.drawn) {
            for (size_t i = 3; i < gif.rgba.size(); i += 4) ASSERT_EQ(gif.rgba[i], 0) << "pixel " << i / 4;
        }
    }
}

}  // namespace
