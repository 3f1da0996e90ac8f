// The rate of one file's transfer as the host's own clock sees its bytes
// move. The module's figure is 16 bits of characters a second from a 55 ms
// tick: it saturates on a fast line and jumps on a short file.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace zarvane {

class RateMeter {
public:
    using Clock = std::chrono::steady_clock;
    // A new file, with `done` bytes already there (a resumed one).
    void Start(Clock::time_point now, int64_t done);
    // The bytes done as seen `now`.
    void Note(Clock::time_point now, int64_t done);
    // Bytes a second over about the last ten seconds; 0 until the bytes
    // have moved twice. Measured between the moments the count changed, so
    // a slow line whose count moves a block at a time reads its true rate;
    // a line that stopped longer than the span measured reads lower and
    // lower.
    uint64_t Rate(Clock::time_point now) const;
    bool started() const { return !samples_.empty(); }

private:
    struct Sample {
        Clock::time_point at;
        int64_t done;
    };
    std::deque<Sample> samples_;   // each change, at least kSpacing apart but for the last
};

}  // namespace zarvane
