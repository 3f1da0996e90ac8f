#include "pictures/gif_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zarvane {

namespace {

constexpr int kGraphicControl = 0xF9;
constexpr int kTransparentFlag = 0x01;

struct MemoryInput {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

// giflib's reader: what is there, and short once the bytes run out, which
// giflib takes as the end of its input.
int ReadMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), input->size - input->at);
    if (count > 0) std::memcpy(out, input->bytes + input->at, count);
    input->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// The row of the image that its n-th line fills: interlaced pictures come
// in four passes (every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1).
unsigned ImageRow(unsigned line, unsigned height, bool interlaced) {
    if (!interlaced) return line;
    static constexpr unsigned kStart[] = {0, 4, 2, 1};
    static constexpr unsigned kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        unsigned rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (line < rows) return kStart[pass] + line * kStep[pass];
        line -= rows;
    }
    return height;
}

// The transparent colour index a graphic control extension gives, or -1.
int TransparentIndex(const GifByteType* block) {
    if (block && block[0] >= 4 && (block[1] & kTransparentFlag)) return block[4];
    return -1;
}

class ImagePainter {
public:
    ImagePainter(DecodedGif& out, const GifImageDesc& desc, const ColorMapObject* colours, int transparent)
        : out_(out), desc_(desc), colours_(colours), transparent_(transparent),
          done_(static_cast<size_t>(desc.Height), false) {}

    void Paint(unsigned row, const std::vector<GifPixelType>& line) {
        done_[row] = true;
        unsigned y = static_cast<unsigned>(desc_.Top) + row;
        if (y >= out_.height) return;
        for (unsigned i = 0; i < line.size(); ++i) {
            unsigned x = static_cast<unsigned>(desc_.Left) + i;
            if (x >= out_.width) break;
            if (line[i] == transparent_) continue;
            uint8_t* pixel = &out_.rgba[(static_cast<size_t>(y) * out_.width + x) * 4];
            Colour(line[i], pixel);
        }
    }

    // An interlaced picture shows each row decoded so far also in the rows
    // below it that are still to come, so it sharpens as it arrives rather
    // than fills in stripes.
    void FillGaps() {
        int source = -1;
        for (unsigned row = 0; row < done_.size(); ++row) {
            if (done_[row]) {
                source = static_cast<int>(row);
            } else if (source >= 0) {
                CopyRow(static_cast<unsigned>(source), row);
            }
        }
    }

private:
    void Colour(GifPixelType index, uint8_t* pixel) const {
        if (colours_ && index < colours_->ColorCount) {
            const GifColorType& c = colours_->Colors[index];
            pixel[0] = c.Red;
            pixel[1] = c.Green;
            pixel[2] = c.Blue;
        } else if (!colours_) {
            pixel[0] = pixel[1] = pixel[2] = index;   // no table at all: shades of grey
        } else {
            pixel[0] = pixel[1] = pixel[2] = 0;
        }
        pixel[3] = 0xFF;
    }

    void CopyRow(unsigned from, unsigned to) {
        unsigned top = static_cast<unsigned>(desc_.Top);
        if (top + to >= out_.height) return;
        size_t left = std::min<size_t>(static_cast<size_t>(desc_.Left), out_.width);
        size_t width = std::min<size_t>(static_cast<size_t>(desc_.Width), out_.width - left);
        const uint8_t* source = &out_.rgba[((top + from) * size_t{out_.width} + left) * 4];
        std::memcpy(&out_.rgba[((top + to) * size_t{out_.width} + left) * 4], source, width * 4);
    }

    DecodedGif& out_;
    const GifImageDesc& desc_;
    const ColorMapObject* colours_;
    int transparent_;
    std::vector<bool> done_;
};

bool ImageFits(const GifImageDesc& desc, const GifDecodeLimits& limits) {
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) return false;
    return static_cast<size_t>(desc.Width) * static_cast<size_t>(desc.Height) <= limits.maxPixels;
}

// Decodes the first image's lines into `out` until they end or the bytes do.
void DecodeImage(GifFileType* gif, int transparent, const GifDecodeLimits& limits, DecodedGif& out) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return;
    const GifImageDesc& desc = gif->Image;
    if (!ImageFits(desc, limits)) return;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    ImagePainter painter(out, desc, colours, transparent);
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    const auto height = static_cast<unsigned>(desc.Height);
    for (unsigned n = 0; n < height; ++n) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) break;
        painter.Paint(ImageRow(n, height, desc.Interlace), line);
        out.rowsDecoded = n + 1;
    }
    out.complete = out.rowsDecoded == height;
    if (desc.Interlace) painter.FillGaps();
}

}  // namespace

DecodedGif DecodeGifPrefix(const uint8_t* bytes, size_t size, const GifDecodeLimits& limits) {
    DecodedGif out;
    MemoryInput input{bytes, size};
    int error = 0;
    GifFile gif(DGifOpen(&input, &ReadMemory, &error));
    if (!gif) return out;
    const size_t width = gif->SWidth > 0 ? static_cast<size_t>(gif->SWidth) : 0;
    const size_t height = gif->SHeight > 0 ? static_cast<size_t>(gif->SHeight) : 0;
    if (width == 0 || height == 0 || width * height > limits.maxPixels) return out;
    out.width = static_cast<unsigned>(width);
    out.height = static_cast<unsigned>(height);
    out.rgba.assign(width * height * 4, 0);

    int transparent = -1;
    GifRecordType type;
    while (DGifGetRecordType(gif.get(), &type) != GIF_ERROR) {
        if (type == IMAGE_DESC_RECORD_TYPE) {
            DecodeImage(gif.get(), transparent, limits, out);
            break;   // a still of the first image only
        }
        if (type != EXTENSION_RECORD_TYPE) break;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) break;
        if (code == kGraphicControl) transparent = TransparentIndex(block);
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return out;
        }
    }
    return out;
}

}  // namespace zarvane
