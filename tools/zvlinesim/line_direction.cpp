#include "line_direction.h"

#include <algorithm>
#include <cmath>

namespace zvlinesim {

namespace {

// Bytes leave in steps of this much line time: small enough to look smooth to
// a receiver (under 100 bytes at 115200 bps), large enough not to wake up for
// every byte at high rates.
constexpr double kPacingStepSeconds = 0.008;
// A line that was idle may send this much line time at once. A busy one
// keeps the time a late wake-up missed: the bytes were on the wire meanwhile,
// and the line's rate stays exact however late the simulator runs.
constexpr double kBurstSeconds = kPacingStepSeconds;

// The most room a line waits for before it reads its sender again.
constexpr uint64_t kRefillMost = 1024;

std::chrono::nanoseconds Seconds(double seconds) {
    return std::chrono::nanoseconds(static_cast<int64_t>(std::ceil(seconds * 1e9)));
}

}  // namespace

LineDirection::LineDirection(const DirectionSettings& settings, uint64_t seed, uint64_t direction, Time start)
    : bytesPerSecond_(static_cast<double>(settings.bitsPerSecond) / 10.0),
      quantum_(std::max(1.0, bytesPerSecond_ * kPacingStepSeconds)),
      burst_(std::max(1.0, bytesPerSecond_ * kBurstSeconds)),
      sendBuffer_(SendBufferOf(settings)),
      refill_(static_cast<size_t>(std::clamp<uint64_t>(sendBuffer_ / 4, 1, kRefillMost))),
      latency_(settings.latency),
      dropAfter_(settings.dropAfter),
      faults_(settings, seed, direction),
      timedNoise_(settings.noise.rate > 0 && settings.noise.perSecond),
      tokens_(burst_),
      paced_(start) {
    if (timedNoise_) nextNoise_ = start + Seconds(faults_.NextBurstWait());
}

size_t LineDirection::Room() const {
    if (!sending_) return 0;
    // Bytes for a receiver that has gone are dropped at once: the sender
    // may go on writing into the void.
    if (receiverGone_) return kBufferLimit;
    if (queue_.size() >= kBufferLimit) return 0;
    uint64_t waiting = queued_ - sent_;
    if (waiting >= sendBuffer_) return 0;
    return static_cast<size_t>(std::min<uint64_t>(kBufferLimit - queue_.size(), sendBuffer_ - waiting));
}

void LineDirection::Send(std::span<const uint8_t> bytes, Time now) {
    counts_.bytesIn += bytes.size();
    if (receiverGone_) {
        counts_.bytesDiscarded += bytes.size();
        return;
    }
    size_t before = queue_.size();
    faults_.Carry(bytes, queue_);
    queued_ += queue_.size() - before;
    Advance(now);
}

void LineDirection::Advance(Time now) {
    while (sending_ && nextNoise_ && *nextNoise_ <= now) {
        // Timed noise arrives while the line is quiet too; it goes into the
        // stream where the sender stands at that moment. A full line has no
        // room for it either.
        if (!receiverGone_ && queue_.size() < kBufferLimit) {
            size_t before = queue_.size();
            faults_.AddBurst(queue_);
            queued_ += queue_.size() - before;
        }
        *nextNoise_ += Seconds(faults_.NextBurstWait());
    }
    Pace(now);
    while (!inFlight_.empty() && inFlight_.front().at <= now) {
        arrived_ = inFlight_.front().end;
        inFlight_.pop_front();
    }
}

void LineDirection::Pace(Time now) {
    uint64_t leaving = queued_ - sent_;
    if (bytesPerSecond_ > 0) {
        double elapsed = std::chrono::duration<double>(now - paced_).count();
        tokens_ += std::max(0.0, elapsed) * bytesPerSecond_;
        if (!busy_) tokens_ = std::min(burst_, tokens_);
        paced_ = std::max(paced_, now);
        leaving = std::min(leaving, static_cast<uint64_t>(tokens_));
        tokens_ -= static_cast<double>(leaving);
        busy_ = queued_ - sent_ > leaving;
    }
    if (leaving == 0) return;
    sent_ += leaving;
    if (latency_.count() == 0) {
        arrived_ = sent_;
    } else {
        inFlight_.push_back({sent_, now + latency_});
    }
}

std::span<const uint8_t> LineDirection::Arrived() const {
    uint64_t ready = arrived_ - taken_;
    // The carrier drops right after the last byte it lets through.
    if (dropAfter_) ready = std::min(ready, *dropAfter_ > taken_ ? *dropAfter_ - taken_ : 0);
    return queue_.Front(ready);
}

void LineDirection::Take(size_t count) {
    count = std::min<uint64_t>(count, arrived_ - taken_);
    queue_.Drop(count);
    taken_ += count;
    counts_.bytesOut += count;
}

void LineDirection::ReceiverGone() {
    receiverGone_ = true;
    Discard();
}

void LineDirection::HangUp() {
    Discard();
    sending_ = false;
    nextNoise_.reset();
}

void LineDirection::Discard() {
    counts_.bytesDiscarded += queue_.size();
    queue_.Clear();
    inFlight_.clear();
    taken_ = arrived_ = sent_ = queued_;
}

std::optional<Time> LineDirection::NextChange() const {
    std::optional<Time> next;
    auto consider = [&next](Time t) { next = next ? std::min(*next, t) : t; };
    if (!inFlight_.empty()) consider(inFlight_.front().at);
    if (sending_ && nextNoise_) consider(*nextNoise_);
    uint64_t waiting = queued_ - sent_;
    if (waiting > 0 && bytesPerSecond_ > 0) {
        double want = std::min(static_cast<double>(waiting), quantum_);
        double missing = std::max(0.0, want - tokens_);
        consider(paced_ + Seconds(missing / bytesPerSecond_));
    }
    return next;
}

DirectionCounts LineDirection::counts() const {
    DirectionCounts counts = counts_;
    counts.faults = faults_.counts();
    return counts;
}

}  // namespace zvlinesim
