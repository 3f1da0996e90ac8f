// Seeded faults of one direction: flipped bits, lost bytes and noise bursts
// between bytes. Every decision is tied to a position in the sent byte
// stream, so the same seed and the same bytes give the same faults however
// the stream is cut into reads.
#pragma once

#include <cstdint>
#include <span>

#include "common/byte_queue.h"
#include "line/line_settings.h"
#include "line/random.h"

namespace zvlinesim {

using zv::ByteQueue;

struct FaultCounts {
    uint64_t bitErrors = 0;    // bits flipped in bytes that arrived
    uint64_t bytesLost = 0;    // bytes sent that never arrived
    uint64_t noiseBursts = 0;  // bursts of random bytes added
    uint64_t noiseBytes = 0;   // bytes those bursts added
};

class FaultInjector {
public:
    FaultInjector(const DirectionSettings& settings, uint64_t seed, uint64_t direction);

    // Appends what the line makes of these sent bytes to out.
    void Carry(std::span<const uint8_t> sent, ByteQueue& out);
    // Appends one noise burst to out, for noise that comes with time.
    void AddBurst(ByteQueue& out);
    // Seconds until the next timed noise burst.
    double NextBurstWait() { return noiseRandom_.Wait(noise_.rate); }

    const FaultCounts& counts() const { return counts_; }

private:
    bool any_;                 // false: bytes pass untouched
    double bitErrorRate_;
    double lossRate_;
    NoiseSettings noise_;
    bool noisePerByte_;
    Random bitRandom_, lossRandom_, noiseRandom_;
    uint64_t bitsToError_ = 0;    // clean data bits before the next flipped one
    uint64_t bytesToLoss_ = 0;    // bytes that arrive before the next lost one
    uint64_t bytesToNoise_ = 0;   // bytes sent before the next burst follows one
    FaultCounts counts_;
};

}  // namespace zvlinesim
