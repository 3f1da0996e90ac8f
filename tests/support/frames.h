// Frames built and read the way a peer would, for tests that speak to a
// module directly or check what it put on the line.
//
// The builder uses the module's CRC and escape decision (each has its own
// byte-exact tests); the reader is written from the frame layout alone, so a
// framing mistake on the sending side shows up as a bad frame here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/escaping.h"
#include "protocol/message_codes.h"

namespace zv::test {

using Bytes = std::vector<uint8_t>;

struct FrameOptions {
    bool alt = true;                     // escape mode ALT (else OLD)
    EscapeSet set = EscapeSet::Full;
    bool leadingEsc = false;
};

Bytes Frame(uint8_t code, std::span<const uint8_t> payload = {}, FrameOptions options = {});
// One run as it goes on the line, decided byte by byte; `previous` is the
// raw byte before it (00h at the start of a run).
Bytes EscapedRun(std::span<const uint8_t> run, FrameOptions options, uint8_t previous = 0);

struct ReadyFields {
    std::string version = std::string("Zarvane 1.15\xE1\x42\x34", 15);
    uint32_t number = 0;   // the sender's transfer number
    uint16_t window = 8;
    uint16_t blockSize = 1024;
    uint8_t optionFlags = kOptPastHello;
    uint8_t linkFlags = kLinkAltEncoding;
    uint16_t fileCount = 0;
    uint32_t byteCount = 0;
};
Bytes ReadyPayload(const ReadyFields& fields);

struct DecodedFrame {
    uint8_t code = 0;
    Bytes payload;
    bool crcOk = true;       // always true for frames without payload
    bool leadingEsc = false;
};
// Every frame in a byte stream, in order; bytes outside frames are skipped.
std::vector<DecodedFrame> DecodeFrames(std::span<const uint8_t> stream, bool alt = true);

}  // namespace zv::test
