#include "lines/telnet.h"

namespace zarvane {

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;   // subnegotiation begins
constexpr uint8_t kSe = 240;   // subnegotiation ends

constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;

constexpr uint8_t kCr = '\r';

// The options that make the line 8-bit clean and full duplex; all others
// are refused.
bool Accepted(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

void Send(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) { out.insert(out.end(), {kIac, verb, option}); }

}  // namespace

std::vector<uint8_t> TelnetCodec::Opening() {
    std::vector<uint8_t> out;
    for (uint8_t option : {kBinary, kSuppressGoAhead}) {
        if (ours_[option] == Option::No) {
            ours_[option] = Option::WantYes;
            Send(out, kWill, option);
        }
        if (theirs_[option] == Option::No) {
            theirs_[option] = Option::WantYes;
            Send(out, kDo, option);
        }
    }
    return out;
}

void TelnetCodec::Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) const {
    bool binary = ours_[kBinary] != Option::No;
    out.reserve(out.size() + size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        if (data[i] == kIac) {
            out.push_back(kIac);
        } else if (data[i] == kCr && !binary) {
            out.push_back(0);
        }
    }
}

void TelnetCodec::Decode(const uint8_t* wire, size_t size, std::vector<uint8_t>& data, std::vector<uint8_t>& replies) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = wire[i];
        switch (stage_) {
        case Stage::Data:
            if (byte == kIac) {
                stage_ = Stage::Command;
            } else {
                bool stuffedNul = afterCr_ && byte == 0;
                afterCr_ = byte == kCr && theirs_[kBinary] != Option::Yes;
                if (!stuffedNul) data.push_back(byte);
            }
            break;
        case Stage::Command:
            if (byte == kIac) {
                afterCr_ = false;
                data.push_back(kIac);
                stage_ = Stage::Data;
            } else {
                Command(byte);
            }
            break;
        case Stage::Negotiation:
            Negotiate(verb_, byte, replies);
            stage_ = Stage::Data;
            break;
        case Stage::Subnegotiation:
            if (byte == kIac) stage_ = Stage::SubnegotiationCommand;
            break;
        case Stage::SubnegotiationCommand:
            if (byte == kSe) {
                stage_ = Stage::Data;
            } else if (byte == kIac) {
                stage_ = Stage::Subnegotiation;   // a doubled FFh among the parameters
            } else {
                // A command inside a subnegotiation means the peer never
                // closed it; ending it here keeps the rest of the data
                // from being swallowed.
                Command(byte);
            }
            break;
        }
    }
}

// The byte after IAC, other than a second IAC.
void TelnetCodec::Command(uint8_t command) {
    if (command == kWill || command == kWont || command == kDo || command == kDont) {
        verb_ = command;
        stage_ = Stage::Negotiation;
    } else if (command == kSb) {
        // We take no option that has parameters, so they are skipped.
        stage_ = Stage::Subnegotiation;
    } else {
        // NOP, GA, data mark, break, interrupt and the like carry nothing
        // for a transfer.
        stage_ = Stage::Data;
    }
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& replies) {
    bool ourSide = verb == kDo || verb == kDont;
    bool enable = verb == kWill || verb == kDo;
    Option& state = (ourSide ? ours_ : theirs_)[option];
    uint8_t yes = ourSide ? kWill : kDo;
    uint8_t no = ourSide ? kWont : kDont;
    if (enable) {
        switch (state) {
        case Option::No:
            if (Accepted(option)) {
                state = Option::Yes;
                Send(replies, yes, option);
            } else {
                Send(replies, no, option);
            }
            break;
        case Option::WantYes:   // the answer to our own request
            state = Option::Yes;
            break;
        case Option::Yes:       // already in force
            break;
        }
    } else {
        // Switching off is always granted; only a change of state is
        // acknowledged, and a refusal of our request needs no answer.
        if (state == Option::Yes) Send(replies, no, option);
        state = Option::No;
    }
}

bool TelnetCodec::binarySend() const { return ours_[kBinary] == Option::Yes; }

bool TelnetCodec::binaryReceive() const { return theirs_[kBinary] == Option::Yes; }

}  // namespace zarvane
