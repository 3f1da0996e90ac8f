/*
 * Turns a NamesFrame into payload bytes and back. The encoder appends fields in order while the
 * decoder reads them at fixed offsets, so a layout change must touch both.
 */
#include "protocol/names_frame.h"

namespace zv {
namespace {

// Low byte first: 0x0102 in two bytes goes out as 02 01.
void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLittle(std::span<const uint8_t> in, size_t at, int bytes) {
    uint64_t value = 0;
    // Widened before the shift, since shifting a promoted int by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

}  // namespace

std::vector<uint8_t> EncodeNamesFrame(const NamesFrame& frame) {
    std::vector<uint8_t> out;
    out.reserve(kNamesFixedSize + frame.path.size());
    out.push_back(frame.version);
    out.push_back(frame.flags);
    out.push_back(frame.fileNumber);
    PutLittle(out, frame.size, 8);
    PutLittle(out, frame.segmentOffset, 8);
    // A time before 1970 survives the round trip: -1 travels as eight FF bytes.
    PutLittle(out, static_cast<uint64_t>(frame.mtime), 8);
    PutLittle(out, frame.mode, 4);
    PutLittle(out, frame.path.size(), 2);
    out.insert(out.end(), frame.path.begin(), frame.path.end());
    return out;
}

std::optional<NamesFrame> DecodeNamesFrame(std::span<const uint8_t> payload) {
    // GetLittle checks no bounds, so this must precede the reads below.
    if (payload.size() < kNamesFixedSize) return std::nullopt;
    NamesFrame frame;
    frame.version = payload[0];
    if (frame.version != kNamesLayoutVersion) return std::nullopt;
    frame.flags = payload[1];
    frame.fileNumber = payload[2];
    frame.size = GetLittle(payload, 3, 8);
    frame.segmentOffset = GetLittle(payload, 11, 8);
    frame.mtime = static_cast<int64_t>(GetLittle(payload, 19, 8));
    frame.mode = static_cast<uint32_t>(GetLittle(payload, 27, 4));
    const auto length = static_cast<size_t>(GetLittle(payload, 31, 2));
    // The match is exact, so trailing bytes are refused too: a 5-byte path needs a 38-byte
    // payload.
    if (length == 0 || length > kNamesMaxPath || payload.size() != kNamesFixedSize + length) return std::nullopt;
    frame.path.assign(reinterpret_cast<const char*>(payload.data() + kNamesFixedSize), length);
    return frame;
}

}  // namespace zv
