// Arbitrary bytes from a telnet peer into the codec, and the same bytes as
// data through an encode and decode between two codecs.
//
// The first input byte chooses how the rest is cut into reads (bits 0 to 6:
// 0 all at once, else that many bytes a read) and whether the two codecs
// have agreed on binary first (bit 7), so that both the binary and the
// CR-stuffing paths are exercised at every split.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lines/telnet.h"

namespace {

using zarvane::TelnetCodec;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kIac = 255;

void DecodeInReads(TelnetCodec& codec, const uint8_t* wire, size_t size, size_t chunk, Bytes& data, Bytes& replies) {
    while (size > 0) {
        size_t n = chunk == 0 || chunk > size ? size : chunk;
        codec.Decode(wire, n, data, replies);
        wire += n;
        size -= n;
    }
}

// Every reply is one negotiation: IAC, a verb from WILL to DONT, an option.
void CheckReplies(const Bytes& replies) {
    if (replies.size() % 3 != 0) abort();
    for (size_t i = 0; i < replies.size(); i += 3) {
        if (replies[i] != kIac || replies[i + 1] < 251 || replies[i + 1] > 254) abort();
    }
}

void Exchange(TelnetCodec& a, TelnetCodec& b) {
    Bytes toB = a.Opening();
    Bytes toA = b.Opening();
    while (!toA.empty() || !toB.empty()) {
        Bytes data, fromA, fromB;
        b.Decode(toB.data(), toB.size(), data, fromB);
        a.Decode(toA.data(), toA.size(), data, fromA);
        toA = fromB;
        toB = fromA;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    size_t chunk = input[0] & 0x7F;
    bool negotiated = input[0] & 0x80;
    ++input;
    --size;

    // The peer's bytes, whatever they are.
    TelnetCodec peer;
    peer.Opening();
    Bytes data, replies;
    DecodeInReads(peer, input, size, chunk, data, replies);
    if (data.size() > size) abort();
    CheckReplies(replies);

    // The same bytes as data must come back as they were.
    TelnetCodec sender, receiver;
    if (negotiated) Exchange(sender, receiver);
    Bytes wire;
    sender.Encode(input, size, wire);
    Bytes decoded, answers;
    DecodeInReads(receiver, wire.data(), wire.size(), chunk, decoded, answers);
    if (decoded != Bytes(input, input + size) || !answers.empty()) abort();
    return 0;
}
