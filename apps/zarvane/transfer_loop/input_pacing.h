// How long the host lets received bytes gather before it wakes the module.
//
// A line of known speed brings its bytes at that speed, a few at a time:
// woken for each arrival, the host would run the module thousands of times
// a second for a few bytes each. While bytes stream in, the host instead
// sleeps for the time the line needs to bring a good part of a block and
// then reads them all at once. The gathering starts once bytes come at
// about the line's speed (a lone acknowledgement starts none), doubles
// while each wait brings what the speed promises, and stops as soon as a
// wait brings less than a quarter of it (the stream ended or paused: the
// next byte, the end of a file say, is again answered at once) or far more
// than the speed allows (the line is faster than it was said to be, as a
// network connection is: it is then never paced).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zarvane {

class InputPacer {
public:
    using Microseconds = std::chrono::microseconds;

    // `bitsPerSecond` 0: the speed is unknown and nothing is paced.
    explicit InputPacer(uint32_t bitsPerSecond);

    // How long the next wait lets bytes gather without looking at the
    // line's input; zero while nothing streams in (the host then wakes at
    // the first byte, as it always did).
    Microseconds Gather() const { return gather_; }
    // What came in since the last call, and over how long; `gathered`
    // tells whether that time ended in a gathering wait.
    void Arrived(size_t bytes, Microseconds over, bool gathered);
    // Whether the line is paced at all: its speed is known, slow enough
    // for gathering to matter, and has not proved faster than said.
    bool paced() const { return longest_ > Microseconds::zero() && !fast_; }
    // The first of a run of waits on a quiet line. A paced line answers
    // every byte in or out at once anyway; what is left to wait for is the
    // module's own timers, and nothing on the line moves sooner than the
    // first gathering.
    Microseconds QuietStart() const { return paced() ? first_ : kQuickestQuietWait; }
    // The last and longest of them. The module counts its time in ticks of
    // 55 ms; a line of unknown speed may be fast and waits less, for the
    // output queue of a tty or socket that drains without waking anyone.
    Microseconds QuietLongest() const { return paced() ? kLongestGather : kLongestQuietWait; }
    static constexpr Microseconds kQuickestQuietWait{50};
    static constexpr Microseconds kLongestQuietWait{20000};

    // The longest gathering: the line time of this many bytes, at most
    // kLongestGather. Kept well under a block time of the default block
    // so that a window of two blocks still sees its acknowledgements in
    // time; the first gathering is the line time of kFirstGatherBytes.
    static constexpr size_t kGatherBytes = 512;
    static constexpr size_t kFirstGatherBytes = 128;
    static constexpr Microseconds kLongestGather{50000};
    // Lines faster than this gather too little to be worth a wait.
    static constexpr Microseconds kShortestWorthPacing{2000};
    // Bytes beyond twice the line's speed that a wait may bring before the
    // line counts as faster than said (scheduling jitter, a sender's
    // burst after a pause of this side).
    static constexpr size_t kFastSlack = 1024;

private:
    Microseconds LineTime(size_t bytes) const;

    uint32_t bitsPerSecond_;
    Microseconds first_{};
    Microseconds longest_{};
    Microseconds gather_{};
    bool fast_ = false;
};

}  // namespace zarvane
