#include "transfer_loop/input_pacing.h"

#include <algorithm>

namespace zarvane {

InputPacer::InputPacer(uint32_t bitsPerSecond) : bitsPerSecond_(bitsPerSecond) {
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

void InputPacer::Arrived(size_t bytes, Microseconds over, bool gathered) {
    if (!paced()) return;
    if (bytes == 0) {
        gather_ = Microseconds::zero();
        return;
    }
    auto promised = static_cast<size_t>(std::max<int64_t>(over.count(), 0) * bitsPerSecond_ / 10 / 1000000);
    if (bytes > 2 * promised + kFastSlack) {
        fast_ = true;
        gather_ = Microseconds::zero();
        return;
    }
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
