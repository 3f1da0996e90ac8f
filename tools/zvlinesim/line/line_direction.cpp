#include "line/line_direction.h"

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
      paced_(start),
      receiveBuffer_(settings.receiveBuffer != 0 ? settings.receiveBuffer : kDefaultReceiveBuffer),
      takePaced_(start) {
    if (timedNoise_) nextNoise_ = start + Seconds(faults_.NextBurstWait());
    if (settings.receiverShare < 1 && bytesPerSecond_ > 0) {
        takeRate_ = bytesPerSecond_ * std::max(settings.receiverShare, 1e-6);
        takeBurst_ = std::max(1.0, takeRate_ * kBurstSeconds);
        takeTokens_ = takeBurst_;
    }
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
    if (takeRate_ > 0) Overrun(now);
}

void LineDirection::Overrun(Time now) {
    // What the end had time to pass on goes first, so what just arrived
    // finds the room that made.
    // It drains all the while; only an idle spell saves up no more than a
    // small burst.
    double elapsed = std::chrono::duration<double>(now - takePaced_).count();
    takeTokens_ += std::max(0.0, elapsed) * takeRate_;
    takePaced_ = std::max(takePaced_, now);
    if (passedOn_.size() < kBufferLimit) {
        size_t moving = std::min(endBuffer_.size(), static_cast<size_t>(takeTokens_));
        passedOn_.Append(endBuffer_.Front(moving));
        endBuffer_.Drop(moving);
        takeTokens_ -= static_cast<double>(moving);
    }
    takeTokens_ = std::min(takeTokens_, takeBurst_);
    size_t fresh = static_cast<size_t>(arrived_ - taken_);
    size_t room = endBuffer_.size() < receiveBuffer_ ? static_cast<size_t>(receiveBuffer_ - endBuffer_.size()) : 0;
    size_t kept = std::min(fresh, room);
    endBuffer_.Append(queue_.Front(kept));
    queue_.Drop(fresh);
    taken_ = arrived_;
    counts_.bytesOverrun += fresh - kept;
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
    uint64_t ready = takeRate_ > 0 ? passedOn_.size() : arrived_ - taken_;
    if (takeRate_ > 0) {
        if (dropAfter_) ready = std::min(ready, *dropAfter_ > counts_.bytesOut ? *dropAfter_ - counts_.bytesOut : 0);
        return passedOn_.Front(ready);
    }
    // The carrier drops right after the last byte it lets through.
    if (dropAfter_) ready = std::min(ready, *dropAfter_ > taken_ ? *dropAfter_ - taken_ : 0);
    return queue_.Front(ready);
}

void LineDirection::Take(size_t count) {
    if (takeRate_ > 0) {
        count = std::min(count, passedOn_.size());
        passedOn_.Drop(count);
        counts_.bytesOut += count;
        return;
    }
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
    counts_.bytesDiscarded += queue_.size() + endBuffer_.size() + passedOn_.size();
    queue_.Clear();
    endBuffer_.Clear();
    passedOn_.Clear();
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
    if (takeRate_ > 0 && !endBuffer_.empty()) {
        double want = std::min(static_cast<double>(endBuffer_.size()), std::max(1.0, takeRate_ * kPacingStepSeconds));
        double missing = std::max(0.0, want - takeTokens_);
        consider(takePaced_ + Seconds(missing / takeRate_));
    }
    return next;
}

DirectionCounts LineDirection::counts() const {
    DirectionCounts counts = counts_;
    counts.faults = faults_.counts();
    return counts;
}

}  // namespace zvlinesim
