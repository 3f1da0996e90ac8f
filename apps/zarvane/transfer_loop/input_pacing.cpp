#include "transfer_loop/input_pacing.h"

#include <algorithm>

namespace zarvane {

InputPacer::InputPacer(uint32_t bitsPerSecond) { Pace(bitsPerSecond); }

InputPacer InputPacer::Measuring() {
    InputPacer pacer(0);
    pacer.measured_ = true;
    return pacer;
}

void InputPacer::Pace(uint32_t bitsPerSecond) {
    bitsPerSecond_ = bitsPerSecond;
    first_ = longest_ = gather_ = Microseconds::zero();
    if (bitsPerSecond_ == 0) return;
    longest_ = std::min(LineTime(kGatherBytes), kLongestGather);
    if (longest_ < kShortestWorthPacing) {
        longest_ = Microseconds::zero();
        return;
    }
    first_ = std::min(LineTime(kFirstGatherBytes), longest_);
}

InputPacer::Microseconds InputPacer::LineTime(size_t bytes) const {
    // 10 bits a byte on the line.
    return Microseconds(static_cast<int64_t>(bytes) * 10 * 1000000 / bitsPerSecond_);
}

size_t InputPacer::Promised(Microseconds over) const {
    return static_cast<size_t>(std::max<int64_t>(over.count(), 0) * bitsPerSecond_ / 10 / 1000000);
}

void InputPacer::Measure(size_t bytes, Microseconds over, bool gathered) {
    if (bytes == 0) {
        span_.silence += over;
        if (span_.silence > kStreamGap) span_ = Span{};
        return;
    }
    Microseconds since = span_.silence + over;
    // Bytes after a silence came at once, as far as anyone can tell: the
    // stream starts after them. A gathering that brought less than a
    // quarter of its promise held the stream's end.
    bool started = gathered ? bytes * 4 < Promised(over) : since > kStreamGap;
    if (started) {
        span_ = Span{};
        return;
    }
    span_.bytes += bytes;
    span_.time += since;
    span_.silence = Microseconds::zero();
    if (span_.time < kMeasureTime || span_.bytes < kMeasureBytes) return;
    if (span_.sent <= span_.bytes * kSentPerMeasured) {
        auto measured = static_cast<uint64_t>(span_.bytes) * 10 * 1000000 / static_cast<uint64_t>(span_.time.count());
        auto rate = static_cast<uint32_t>(std::min<uint64_t>(measured, UINT32_MAX));
        // The gathering goes on at the new speed from where it was.
        Microseconds gather = gather_;
        Pace(rate);
        if (gather > Microseconds::zero() && paced()) gather_ = std::clamp(gather, first_, longest_);
    }
    span_ = Span{};
}

void InputPacer::Arrived(size_t bytes, Microseconds over, bool gathered) {
    if (paced() && bytes > 2 * Promised(over) + kFastSlack) {
        // A measured line is measured anew; a told one was told wrong.
        if (measured_) {
            Pace(0);
            span_ = Span{};
        } else {
            fast_ = true;
        }
        gather_ = Microseconds::zero();
        return;
    }
    if (measured_) Measure(bytes, over, gathered);
    if (!paced()) return;
    if (bytes == 0) {
        gather_ = Microseconds::zero();
        return;
    }
    size_t promised = Promised(over);
    if (!gathered || gather_ == Microseconds::zero()) {
        // Only a stream is gathered: a few bytes after a silence (an
        // acknowledgement, a short frame) are answered, and the next byte
        // again wakes the host at once.
        if (bytes * 2 < promised) return;
        gather_ = first_;
    } else if (bytes * 4 >= promised * 3) {
        gather_ = std::min(gather_ * 2, longest_);
    } else if (bytes * 4 >= promised) {
        // Thinner than the line's speed: a line that delivers in lumps (an
        // adapter's latency timer), or the sender slowing down.
        gather_ = std::max(gather_ / 2, first_);
    } else {
        // The stream stopped during the gathering (the end of a file, a
        // sender waiting for its window): what follows is a short frame at
        // best, answered at once; a stream that goes on starts anew.
        gather_ = Microseconds::zero();
    }
}

}  // namespace zarvane
