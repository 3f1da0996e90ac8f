// Telnet on a transfer line, so that a payload full of FFh bytes crosses a
// telnet BBS intact. The codec does no I/O: the caller sends Opening()
// before any data, passes what goes out through Encode() and what comes in
// through Decode(), and sends the replies Decode() produces.
//
// Principles of operation:
// - Client and server behave alike. Both open by offering and asking
//   BINARY and SUPPRESS-GO-AHEAD in both directions, and accept either
//   whenever the peer offers or asks for it.
// - Every other option is refused. ECHO too, both ways: a peer echoing our
//   packets would hand the protocol its own frames back, and since we never
//   echo, a client that turned its local echo off on our word would show its
//   user nothing. That is why a server does not offer WILL ECHO here.
// - Answers follow the usual loop-avoiding rules: a request for a state
//   already in force, or the answer to our own request, gets no reply.
// - Data goes out as binary from the moment we have asked for binary: the
//   request travels ahead of the data, and a peer that grants it reads what
//   follows as binary. Incoming data counts as binary once the peer has
//   said it will send binary.
// - A direction without binary (the peer refused it, or nothing was asked)
//   follows the plain network virtual terminal rule: CR goes out as CR NUL,
//   and a NUL after a CR is dropped on the way in, so CR and the byte after
//   it survive a peer that does not do binary.
// - IAC (FFh) is doubled in every mode, binary or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvane {

class TelnetCodec {
public:
    // Our requests for BINARY and SUPPRESS-GO-AHEAD both ways, to be sent
    // before any data. Asks only for what is neither agreed nor asked yet,
    // so a second call returns nothing.
    std::vector<uint8_t> Opening();

    // Appends `size` bytes of data to `out` as they go on the wire.
    void Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) const;

    // Takes `size` bytes from the wire, in pieces cut anywhere: appends the
    // data among them to `data` and what must be sent back to `replies`.
    // Commands, option negotiation and subnegotiation are taken out.
    void Decode(const uint8_t* wire, size_t size, std::vector<uint8_t>& data, std::vector<uint8_t>& replies);

    // Binary agreed for what we send / for what the peer sends.
    bool binarySend() const;
    bool binaryReceive() const;

private:
    // Where one side of one option stands. We never switch an accepted
    // option off ourselves, so no state of waiting for a "no" is needed.
    enum class Option : uint8_t { No, Yes, WantYes };
    // Where the decoder is in the command syntax.
    enum class Stage : uint8_t { Data, Command, Negotiation, Subnegotiation, SubnegotiationCommand };

    void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& replies);
    void Command(uint8_t command);

    std::array<Option, 256> ours_{};     // options on our side (we WILL)
    std::array<Option, 256> theirs_{};   // options on the peer's side (we DO)
    Stage stage_ = Stage::Data;
    uint8_t verb_ = 0;                   // WILL, WONT, DO or DONT awaiting its option
    bool afterCr_ = false;               // last data byte was CR, outside binary
};

}  // namespace zarvane
