/*
 * Turns payloads into line bytes and line bytes back into checked payloads. Frame puts a CRC in
 * front of the payload and escapes both; DecodeFrames undoes the escapes and compares that CRC
 * with one from CrcOf, which does not rely on the Crc32 used for building. ReadyPayload supplies
 * one kind of payload for Frame. Nothing is kept between calls, so a caller has to join a frame
 * that arrives in pieces before decoding it.
 */
#include "support/frames.h"

#include <algorithm>

#include "host/host_records.h"
#include "protocol/crc32.h"

namespace zv::test {

namespace {

void PutRun(Bytes& out, std::span<const uint8_t> run, const FrameOptions& options, uint8_t previous = 0) {
    for (uint8_t byte : run) {
        if (NeedsEscape(byte, previous, options.set, options.alt)) {
            out.push_back(kEscapePrefix);
            out.push_back(EscapeTransform(byte, options.alt));
        } else {
            out.push_back(byte);
        }
        // The next decision looks at the raw byte, not at its escaped form.
        previous = byte;
    }
}

// Bitwise CRC-32 without the usual final inversion: the nine characters 123456789 give 0x340BC6D9,
// so their frame must carry D9 C6 0B once unescaped. An empty payload gives 0xFFFFFFFF.
uint32_t CrcOf(std::span<const uint8_t> payload) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : payload) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

}  // namespace

Bytes EscapedRun(std::span<const uint8_t> run, FrameOptions options, uint8_t previous) {
    Bytes out;
    PutRun(out, run, options, previous);
    return out;
}

Bytes Frame(uint8_t code, std::span<const uint8_t> payload, FrameOptions options) {
    Bytes out;
    if (options.leadingEsc) out.push_back(kEsc);
    out.push_back(kStx);
    out.push_back(code);
    if (!payload.empty()) {
        uint32_t crc = Crc32(payload.data(), payload.size());
        const uint8_t crcBytes[3] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                     static_cast<uint8_t>(crc >> 16)};
        PutRun(out, crcBytes, options);
        // A run of its own, so the first payload byte is judged as following 00h and not the last
        // CRC byte.
        PutRun(out, payload, options);
    }
    out.push_back(kEsc);
    return out;
}

Bytes ReadyPayload(const ReadyFields& f) {
    Bytes ready(kReadySize, 0);
    std::copy_n(f.version.begin(), std::min<size_t>(f.version.size(), 15), ready.begin());
    WriteLong(ready.data(), kReadyTransferNumber, f.number);
    WriteWord(ready.data(), kReadyWindow, f.window);
    WriteWord(ready.data(), kReadyBlockSize, f.blockSize);
    ready[kReadyOptionFlags] = f.optionFlags;
    ready[kReadyLinkFlags] = f.linkFlags;
    WriteWord(ready.data(), kReadyFileCount, f.fileCount);
    WriteLong(ready.data(), kReadyByteCount, f.byteCount);
    return ready;
}

std::vector<DecodedFrame> DecodeFrames(std::span<const uint8_t> stream, bool alt) {
    std::vector<DecodedFrame> frames;
    size_t i = 0;
    while (i < stream.size()) {
        if (stream[i] != kStx) {
            ++i;
            continue;
        }
        DecodedFrame frame;
        frame.leadingEsc = i > 0 && stream[i - 1] == kEsc;
        while (i < stream.size() && stream[i] == kStx) ++i;
        if (i >= stream.size()) break;
        frame.code = stream[i++];
        Bytes body;
        bool closed = false;
        while (i < stream.size()) {
            uint8_t byte = stream[i++];
            if (byte == kEsc) {
                closed = true;
                break;
            }
            // The byte after the prefix is taken whatever it is, so it cannot close the frame. In
            // ALT mode 41h becomes 01h, in OLD mode C1h.
            if (byte == kEscapePrefix && i < stream.size()) byte = stream[i++] ^ (alt ? 0x40 : 0x80);
            body.push_back(byte);
        }
        if (!closed) break;
        if (!body.empty()) {
            // One or two bytes cannot hold the CRC: the frame is still returned, marked bad, with
            // an empty payload.
            frame.crcOk = body.size() >= 3;
            if (frame.crcOk) {
                frame.payload.assign(body.begin() + 3, body.end());
                uint32_t crc = CrcOf(frame.payload);
                frame.crcOk = body[0] == static_cast<uint8_t>(crc) && body[1] == static_cast<uint8_t>(crc >> 8) &&
                              body[2] == static_cast<uint8_t>(crc >> 16);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace zv::test
