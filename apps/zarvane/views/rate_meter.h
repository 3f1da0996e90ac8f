// The rate of one file's transfer as the host's own clock sees its bytes
// move, and whether they have stopped moving. The module's figure is 16
// bits of characters a second from a 55 ms tick: it saturates on a fast
// line and jumps on a short file.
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
    // Something of the file moved `now` though its count did not (a sender
    // queuing blocks the receiver has yet to answer for).
    void Moved(Clock::time_point now);
    // Bytes a second over about the last five seconds; 0 until the bytes
    // have moved once after Start. Measured between the moments the count
    // changed, so a slow line whose count moves a block at a time reads its
    // true rate. A line that stopped keeps the rate it last had: Stalled
    // says so instead.
    uint64_t Rate() const;
    // Nothing moved for longer than the line's own pauses explain: five
    // seconds, or three of its usual gaps between two moves on a slow line.
    bool Stalled(Clock::time_point now) const;
    // Since the bytes last moved (or the file started).
    std::chrono::seconds Silent(Clock::time_point now) const;
    bool started() const { return !samples_.empty(); }

private:
    struct Sample {
        Clock::time_point at;
        int64_t done;
    };
    std::deque<Sample> samples_;   // each change, at least kSpacing apart but for the last
    Clock::time_point moved_{};    // the last move of any kind
};

}  // namespace zarvane
