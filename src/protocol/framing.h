// The frame: STX, the message code, three CRC bytes, the payload, ESC. The
// CRC covers the payload; between two sides that both announce the
// extension it covers the message code first (docs/protocol-extensions.md).
//
// Control bytes never appear raw inside a frame: they travel escaped (see
// escaping.h), so the receiver finds the end of a frame at the first raw ESC
// and a new frame at STX. In the plain form a message without payload has
// no CRC either: STX, code, ESC. After transmit errors every frame but
// READY starts with an extra ESC, which makes the receiver close whatever
// partial frame it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/escaping.h"

namespace zv {

struct Module;

// Frames and writes one message; nothing when the carrier is gone.
void SendPacket(Module& m, uint8_t code, std::span<const uint8_t> payload = {});
// Frames and writes a message whose payload the caller has escaped as one
// run by EscapingInForce (`line`); `payload` is the same bytes raw, for the
// CRC. The DATA packet does so to substitute and escape in one pass.
void SendEscapedPacket(Module& m, uint8_t code, std::span<const uint8_t> payload, std::span<const uint8_t> line);
// One run of bytes, each raw or escaped by the set in force; the bytes
// staged.
size_t StageBytes(Module& m, std::span<const uint8_t> data);

struct Escaping {
    const SendRules& rules;   // every value sent as itself (SendRulesFor)
    bool alt;
};
// How the next run is escaped: the set (UseMinimalEscapes) and the mode.
Escaping EscapingInForce(const Module& m);
// The set the next run uses: minimal only when asked for, without XON/XOFF,
// and once the remote has gone past its hello.
bool UseMinimalEscapes(const Module& m);

struct UnescapeResult {
    uint16_t delivered = 0;
    bool ended = false;   // a raw ESC (or the end of the stored frame) stopped decoding
};
// Decodes up to `count` bytes of the frame being dispatched.
UnescapeResult UnescapeBytes(Module& m, uint8_t* destination, uint16_t count);
// Checks and decodes the payload of the frame being dispatched into
// `destination` (at most `maxLength` bytes): 0 when it is good. Sets
// PayloadLength. With maxLength 0 nothing is decoded: 0 when the frame is
// empty, as such messages are, non-zero when bytes follow the code.
int TakePayload(Module& m, uint8_t* destination, uint16_t maxLength);

}  // namespace zv
