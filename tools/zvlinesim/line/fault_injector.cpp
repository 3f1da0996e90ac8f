/*
 * Turns the bytes sent one way into what the line delivers, counting down to the next fault of
 * each kind instead of drawing for every byte. The countdowns outlive a Carry call, so a gap can
 * span several sends. Output may be shorter or longer than the input, which is why LineDirection
 * measures its queue around each call.
 */
#include "line/fault_injector.h"

namespace zvlinesim {

namespace {

// Stream numbers: each kind of fault of each direction has its own.
enum Stream : uint64_t { kBits = 0, kLoss = 1, kNoise = 2, kStreamsPerDirection = 3 };

}  // namespace

// Direction 1 gets streams 3, 4 and 5, so switching one kind of fault on leaves the draws of the
// others unchanged.
FaultInjector::FaultInjector(const DirectionSettings& settings, uint64_t seed, uint64_t direction)
    : bitErrorRate_(settings.bitErrorRate),
      lossRate_(settings.lossRate),
      noise_(settings.noise),
      noisePerByte_(settings.noise.rate > 0 && !settings.noise.perSecond),
      bitRandom_(seed, direction * kStreamsPerDirection + kBits),
      lossRandom_(seed, direction * kStreamsPerDirection + kLoss),
      noiseRandom_(seed, direction * kStreamsPerDirection + kNoise) {
    // Noise timed per second doesn't count here: its bursts come through AddBurst, and Carry can
    // still copy whole spans.
    any_ = bitErrorRate_ > 0 || lossRate_ > 0 || noisePerByte_;
    if (bitErrorRate_ > 0) bitsToError_ = bitRandom_.Gap(bitErrorRate_);
    if (lossRate_ > 0) bytesToLoss_ = lossRandom_.Gap(lossRate_);
    if (noisePerByte_) bytesToNoise_ = noiseRandom_.Gap(noise_.rate);
}

void FaultInjector::Carry(std::span<const uint8_t> sent, ByteQueue& out) {
    if (!any_) {
        out.Append(sent);
        return;
    }
    for (uint8_t byte : sent) {
        bool lost = false;
        if (lossRate_ > 0) {
            if (bytesToLoss_ == 0) {
                lost = true;
                bytesToLoss_ = lossRandom_.Gap(lossRate_);
            } else {
                --bytesToLoss_;
            }
        }
        if (bitErrorRate_ > 0) {
            // The bit stream runs on through lost bytes, so losses never
            // shift where the bit errors fall.
            uint64_t bit = 0;
            // With 3 clean bits left, bit 3 flips; a new gap of 2 then flips bit 6. Once bit
            // reaches 8 the unsigned comparison with 0 ends the loop.
            while (bitsToError_ < 8 - bit) {
                bit += bitsToError_;
                if (!lost) {
                    byte ^= static_cast<uint8_t>(1u << bit);
                    ++counts_.bitErrors;
                }
                ++bit;
                bitsToError_ = bitRandom_.Gap(bitErrorRate_);
            }
            bitsToError_ -= 8 - bit;
        }
        if (lost) {
            ++counts_.bytesLost;
        } else {
            out.Append(byte);
        }
        // A lost byte counts too, so a burst can follow it.
        if (noisePerByte_) {
            if (bytesToNoise_ == 0) {
                AddBurst(out);
                bytesToNoise_ = noiseRandom_.Gap(noise_.rate);
            } else {
                --bytesToNoise_;
            }
        }
    }
}

void FaultInjector::AddBurst(ByteQueue& out) {
    uint64_t length = noiseRandom_.Between(noise_.minLength, noise_.maxLength);
    for (uint64_t i = 0; i < length; ++i) out.Append(static_cast<uint8_t>(noiseRandom_.Next() >> 56));
    ++counts_.noiseBursts;
    counts_.noiseBytes += length;
}

}  // namespace zvlinesim
