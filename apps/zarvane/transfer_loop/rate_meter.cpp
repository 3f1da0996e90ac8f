#include "transfer_loop/rate_meter.h"

namespace zarvane {

namespace {

constexpr auto kSpan = std::chrono::seconds(10);
// Closer changes are merged into the newest sample, so a fast line keeps a
// few hundred samples, not one per block.
constexpr auto kSpacing = std::chrono::milliseconds(50);

}  // namespace

void RateMeter::Start(Clock::time_point now, int64_t done) {
    samples_.clear();
    samples_.push_back({now, done});
}

void RateMeter::Note(Clock::time_point now, int64_t done) {
    if (samples_.empty()) {
        Start(now, done);
        return;
    }
    if (done == samples_.back().done) return;
    if (samples_.size() >= 2 && now - samples_[samples_.size() - 2].at < kSpacing) samples_.back() = {now, done};
    else samples_.push_back({now, done});
    // One sample older than the span stays: the count may not have changed
    // inside it.
    while (samples_.size() > 2 && samples_[1].at < now - kSpan) samples_.pop_front();
}

uint64_t RateMeter::Rate(Clock::time_point now) const {
    if (samples_.size() < 2) return 0;
    const Sample& last = samples_.back();
    size_t from = 0;
    while (from + 2 < samples_.size() && samples_[from].at < last.at - kSpan) ++from;
    const Sample& first = samples_[from];
    int64_t bytes = last.done - first.done;
    if (bytes <= 0) return 0;
    auto span = last.at - first.at;
    // Silent for longer than the span measured: the line has stopped, and
    // the rate says so as the silence grows.
    if (now - last.at > span) span = now - first.at;
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(span).count();
    if (micros <= 0) return 0;
    return static_cast<uint64_t>(bytes) * 1000000 / static_cast<uint64_t>(micros);
}

}  // namespace zarvane
