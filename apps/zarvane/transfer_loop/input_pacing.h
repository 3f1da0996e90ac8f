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
//
// A line whose speed nobody said (a pipe, a command's pipes, a socket) is
// told the fastest rate, but may run at a modem's pace behind an ssh hop.
// Its pacer measures instead: while bytes stream in (no silence longer
// than kStreamGap between arrivals) it takes the bytes over the time of
// each stretch of kMeasureTime, and where that speed is slow enough to be
// worth a wait it paces as at a told speed. Bytes that come at once after
// a silence count for nothing, so bursts (a fast pipe, a window that a
// long round trip holds back) measure as fast and are never paced; nor is
// a side that mostly sends, whose acknowledgements come at the pace of
// its own blocks and not of the line. It goes on measuring: a slower or
// faster stream moves the speed it paces at, and a wait that brings far
// more than that speed allows starts the measuring anew.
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
    // A line whose speed nobody said: it is measured from what comes in.
    static InputPacer Measuring();

    // How long the next wait lets bytes gather without looking at the
    // line's input; zero while nothing streams in (the host then wakes at
    // the first byte, as it always did).
    Microseconds Gather() const { return gather_; }
    // What came in since the last call, and over how long; `gathered`
    // tells whether that time ended in a gathering wait.
    void Arrived(size_t bytes, Microseconds over, bool gathered);
    // What the host wrote to the line: a measured line's stream counts
    // only where it is not mostly this side's own acknowledgements.
    void Sent(size_t bytes) { span_.sent += bytes; }
    // Whether the line is paced at all: its speed is known (told, or
    // measured and not yet proved faster), slow enough for gathering to
    // matter, and has not proved faster than said.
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

    // A measured line: the longest silence within a stream, and the
    // stretch of stream that gives one measurement. A pipe that runs at a
    // modem's pace brings lumps, not bytes (a hop's packets, the line
    // simulator's 8 ms pieces, a USB adapter's 16 ms latency timer): a
    // stretch of a few gatherings counts a dozen lumps or more.
    static constexpr Microseconds kStreamGap{20000};
    static constexpr Microseconds kMeasureTime{100000};
    static constexpr size_t kMeasureBytes = 64;
    // Bytes this side may write for each byte of the stream it measures:
    // a receiver's acknowledgements are a few percent of what it takes.
    static constexpr size_t kSentPerMeasured = 4;

private:
    // Paces at `bitsPerSecond`: the told speed, or the measured one.
    void Pace(uint32_t bitsPerSecond);
    // A measured line: what came in, over what, counted to the stream.
    void Measure(size_t bytes, Microseconds over, bool gathered);
    // What a wait of `over` brings at the speed paced at.
    size_t Promised(Microseconds over) const;
    Microseconds LineTime(size_t bytes) const;

    uint32_t bitsPerSecond_ = 0;   // told or measured; 0 while unknown
    bool measured_ = false;
    // The stream measured so far, since its first arrival after a silence.
    struct Span {
        size_t bytes = 0;
        size_t sent = 0;
        Microseconds time{};
        Microseconds silence{};   // since the last arrival
    } span_;
    Microseconds first_{};
    Microseconds longest_{};
    Microseconds gather_{};
    bool fast_ = false;
};

}  // namespace zarvane
