// What one direction of the simulated line does to the bytes it carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace zvlinesim {

struct NoiseSettings {
    double rate = 0;           // bursts per byte sent, or per second when perSecond; 0 = none
    bool perSecond = false;    // rate counts bursts a second of wall time instead of per byte
    uint32_t minLength = 1;    // bytes in the shortest burst
    uint32_t maxLength = 16;   // bytes in the longest burst
};

struct DirectionSettings {
    uint64_t bitsPerSecond = 115200;           // 10 line bits per byte; 0 = no limit
    std::chrono::nanoseconds latency{0};       // one-way delay of every byte
    double bitErrorRate = 0;                   // chance that a data bit arrives flipped
    double lossRate = 0;                       // chance that a byte never arrives
    NoiseSettings noise;                       // random bytes that appear on the line
    std::optional<uint64_t> dropAfter;         // carrier lost once this many bytes arrived
    // Bytes waiting for their turn on the line that it takes before it holds
    // the sender, as a serial port's transmit buffer does; 0 = the default
    // (kDefaultSendBuffer on a line with a rate, no limit of its own on an
    // unlimited one).
    uint64_t sendBuffer = 0;
    // The receiving end takes bytes only at this share of the line rate (a
    // slow receiver without flow control); what arrives while its buffer
    // holds receiveBuffer bytes is lost, as in an overrun. 1 = it keeps up.
    double receiverShare = 1;
    uint64_t receiveBuffer = 0;   // 0 = kDefaultReceiveBuffer
};

inline constexpr uint64_t kDefaultSendBuffer = 4096;
// A tty's input buffer.
inline constexpr uint64_t kDefaultReceiveBuffer = 4096;

// The send buffer a direction really has.
inline uint64_t SendBufferOf(const DirectionSettings& settings) {
    if (settings.sendBuffer != 0) return settings.sendBuffer;
    return settings.bitsPerSecond != 0 ? kDefaultSendBuffer : UINT64_MAX;
}

}  // namespace zvlinesim
