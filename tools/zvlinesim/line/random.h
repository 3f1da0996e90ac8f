// A small seeded random source whose sequence is the same on every build, so
// a seed names one set of faults for good.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zvlinesim {

// xoshiro256** seeded through splitmix64. Each fault kind of each direction
// draws from its own stream, so enabling one kind never moves another's
// faults.
class Random {
public:
    Random(uint64_t seed, uint64_t stream) {
        uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
        for (uint64_t& word : state_) word = SplitMix(x);
    }

    uint64_t Next() {
        uint64_t result = Rotate(state_[1] * 5, 7) * 9;
        uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotate(state_[3], 45);
        return result;
    }

    // Uniform in (0, 1]: never zero, so its logarithm is finite.
    double Unit() { return static_cast<double>((Next() >> 11) + 1) * 0x1.0p-53; }

    // Uniform in [low, high].
    uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low + 1); }

    // Trials that fail before the next success when each succeeds with
    // probability p (0 < p <= 1): the distance to the next fault.
    uint64_t Gap(double p) {
        if (p >= 1.0) return 0;
        double gap = std::floor(std::log(Unit()) / std::log1p(-p));
        constexpr double kFar = static_cast<double>(std::numeric_limits<uint64_t>::max() / 2);
        return gap >= kFar ? static_cast<uint64_t>(kFar) : static_cast<uint64_t>(gap);
    }

    // Seconds to the next event of a Poisson process with this many events a
    // second.
    double Wait(double perSecond) { return -std::log(Unit()) / perSecond; }

private:
    static uint64_t Rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t state_[4];
};

}  // namespace zvlinesim
