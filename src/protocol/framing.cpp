#include "protocol/framing.h"

#include <algorithm>
#include <cstring>

#include "host/module.h"
#include "link/serial_link.h"
#include "protocol/crc32.h"
#include "protocol/echo_watch.h"
#include "protocol/escaping.h"
#include "protocol/extension.h"
#include "protocol/message_codes.h"

namespace zv {

bool UseMinimalEscapes(const Module& m) {
    const Settings& s = m.options();
    return s.MinimalBlocks && !s.XonHandshake && (m.handshake.RemoteReady[kReadyOptionFlags] & 0x80);
}

Escaping EscapingInForce(const Module& m) {
    const bool alt = m.options().AltEncoding != 0;
    return {SendRulesFor(UseMinimalEscapes(m) ? EscapeSet::Minimal : EscapeSet::Full, alt), alt};
}

size_t StageBytes(Module& m, std::span<const uint8_t> data) {
    const Escaping escaping = EscapingInForce(m);
    // The run is escaped a piece at a time into `line` (each byte at most
    // doubles), which then goes to the stage in one call.
    constexpr size_t kPiece = 4096;
    uint8_t line[2 * kPiece];
    size_t staged = 0;
    for (size_t at = 0; at < data.size(); at += kPiece) {
        const size_t piece = std::min(data.size() - at, kPiece);
        const uint8_t previous = at == 0 ? 0 : data[at - 1];
        const size_t fill = EscapeRun(data.data() + at, piece, previous, escaping.rules, escaping.alt, line);
        StageRun(m, line, fill);
        staged += fill;
    }
    return staged;
}

namespace {

// The CRC of a frame: over its payload, or, with the extension in force,
// over its code and then its payload (so that a frame without payload has
// one too).
uint32_t FrameCrc(uint8_t code, std::span<const uint8_t> payload, bool overCode) {
    uint32_t crc = overCode ? CrcUpdate(0xFFFFFFFFu, &code, 1) : 0xFFFFFFFFu;
    return CrcUpdate(crc, payload.data(), payload.size());
}

bool CrcMatches(uint32_t value, const uint8_t received[3]) {
    return static_cast<uint8_t>(value) == received[0] && static_cast<uint8_t>(value >> 8) == received[1] &&
           static_cast<uint8_t>(value >> 16) == received[2];
}

// Writes the frame; `stagePayload` stages the payload's run and returns its
// bytes on the line.
template <typename StagePayload>
void SendFrame(Module& m, uint8_t code, std::span<const uint8_t> payload, StagePayload stagePayload) {
    if (ComCarrierLost(m)) return;
    if (m.output.TxErrorLineCount != 0 && code != message::kReadyNoFiles && code != message::kReadyWithFiles) {
        StagePut(m, kEsc);
    }
    StagePut(m, kStx);
    StagePut(m, code);
    const bool overCode = ExtensionInForce(m, capability::kCodeCrc);
    if (!payload.empty() || overCode) {
        uint32_t crc = FrameCrc(code, payload, overCode);
        const uint8_t crcBytes[3] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                     static_cast<uint8_t>(crc >> 16)};
        size_t lineLength = 2 + StageBytes(m, crcBytes) + stagePayload();   // with the code and ESC
        NoteFrameSent(m, code, crcBytes, payload.size(), lineLength);
    }
    StagePut(m, kEsc);
    StageFlush(m);
}

}  // namespace

void SendPacket(Module& m, uint8_t code, std::span<const uint8_t> payload) {
    SendFrame(m, code, payload, [&] { return StageBytes(m, payload); });
}

void SendEscapedPacket(Module& m, uint8_t code, std::span<const uint8_t> payload, std::span<const uint8_t> line) {
    SendFrame(m, code, payload, [&] {
        StageRun(m, line.data(), line.size());
        return line.size();
    });
}

UnescapeResult UnescapeBytes(Module& m, uint8_t* destination, uint16_t count) {
    ReceptionRecord& r = m.reception;
    const bool alt = m.options().AltEncoding != 0;
    const uint8_t* const held = r.RxBuffer.data();
    const auto stored = static_cast<size_t>(r.RxFill);
    auto read = static_cast<size_t>(r.RxRead);
    // The first raw ESC from `from` on, or `stored` when there is none.
    auto escFrom = [&](size_t from) { return from + RunWithout(held + from, stored - from, kEsc); };
    size_t esc = read < stored ? escFrom(read) : stored;
    UnescapeResult result;
    while (result.delivered < count) {
        // The end of what was stored for the frame counts as its ESC.
        if (read >= stored) {
            result.ended = true;
            break;
        }
        if (read == esc) {
            ++read;
            result.ended = true;
            break;
        }
        // Plain bytes are copied as a run, up to the ESC or the next prefix.
        const size_t limit = std::min<size_t>(count - result.delivered, esc - read);
        const size_t run = RunWithout(held + read, limit, kEscapePrefix);
        std::memcpy(destination + result.delivered, held + read, run);
        result.delivered = static_cast<uint16_t>(result.delivered + run);
        read += run;
        if (run == limit) continue;
        if (++read >= stored) {
            result.ended = true;
            break;
        }
        destination[result.delivered++] = EscapeTransform(held[read++], alt);
        // An escaped ESC does not end the frame: look for the next one.
        if (read > esc) esc = escFrom(read);
    }
    r.RxRead = static_cast<int16_t>(read);
    return result;
}

namespace {

int CheckPayload(Module& m, uint8_t* destination, uint16_t maxLength) {
    ReceptionRecord& r = m.reception;
    ExtensionRecord& e = m.extension;
    // Which forms may come: the plain one until the remote's first good
    // frame with the CRC over its code, that one once both sides announce
    // it. Frames the remote sent before it switched are still on their way
    // when its first switched one is checked; none comes after it.
    const bool plainAllowed = !e.codeCrcSeen;
    const bool overCodeAllowed = RemoteMayUse(m, capability::kCodeCrc);
    int result = 1;
    if (maxLength == 0) {
        // A message without payload carries no CRC in the plain form: the
        // frame must really be empty, or one bit flipped in the code of an
        // ACK would read as a CLOSE. With the CRC over the code it carries
        // three CRC bytes and nothing else.
        bool empty = r.RxRead >= r.RxFill || r.RxBuffer[static_cast<size_t>(r.RxRead)] == kEsc;
        if (empty) {
            result = plainAllowed ? 0 : 1;
        } else if (overCodeAllowed) {
            uint8_t received[4];
            UnescapeResult crc = UnescapeBytes(m, received, 4);
            if (crc.delivered == 3 && crc.ended && CrcMatches(FrameCrc(r.code, {}, true), received)) {
                e.codeCrcSeen = true;
                result = 0;
            }
        }
        if (result != 0) r.sequenceInDoubt = true;
        return result;
    }
    uint8_t received[3];
    UnescapeResult crc = UnescapeBytes(m, received, 3);
    if (crc.ended || crc.delivered < 3) {
        r.sequenceInDoubt = true;
        return 1;
    }
    UnescapeResult body = UnescapeBytes(m, destination, maxLength);
    r.PayloadLength = body.delivered;
    // A payload that fills maxLength without its ESC is longer than the
    // handler allows: it fails the check.
    if (!body.ended) {
        uint8_t next;
        if (UnescapeBytes(m, &next, 1).delivered != 0) {
            r.sequenceInDoubt = true;
            return 1;
        }
    }
    std::span<const uint8_t> payload(destination, body.delivered);
    if (overCodeAllowed && CrcMatches(FrameCrc(r.code, payload, true), received)) {
        e.codeCrcSeen = true;
        return 0;
    }
    if (plainAllowed && CrcMatches(FrameCrc(r.code, payload, false), received)) return 0;
    r.sequenceInDoubt = true;
    return 1;
}

}  // namespace

int TakePayload(Module& m, uint8_t* destination, uint16_t maxLength) {
    int result = CheckPayload(m, destination, maxLength);
    if (result == 0) m.reception.frameGood = true;
    return result;
}

}  // namespace zv
