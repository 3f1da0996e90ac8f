/*
 * Keeps a short run of samples, each a moment and the bytes done by then, and derives rate and
 * stall from it. Start empties the run, Note adds to it when the count changes, and Moved only
 * renews the time of the last move, so it can hold off a stall without touching the rate.
 */
#include "views/rate_meter.h"

#include <algorithm>

namespace zarvane {

namespace {

constexpr auto kSpan = std::chrono::seconds(5);
// Closer changes are merged into the newest sample, so a fast line keeps a
// few hundred samples, not one per block.
constexpr auto kSpacing = std::chrono::milliseconds(50);
constexpr auto kStallAfter = std::chrono::seconds(5);
constexpr int kStallGaps = 3;

}  // namespace

void RateMeter::Start(Clock::time_point now, int64_t done) {
    samples_.clear();
    samples_.push_back({now, done});
    moved_ = now;
}

void RateMeter::Note(Clock::time_point now, int64_t done) {
    if (samples_.empty()) {
        Start(now, done);
        return;
    }
    if (done == samples_.back().done) return;
    moved_ = now;
    // Measured from the sample before the newest, which stays put; measured from the newest, a
    // steady stream of close changes would merge forever. With changes at 0, 20, 40 and 60 ms, 40
    // replaces 20 and 60 is added.
    if (samples_.size() >= 2 && now - samples_[samples_.size() - 2].at < kSpacing) samples_.back() = {now, done};
    else samples_.push_back({now, done});
    // One sample older than the span stays: the count may not have changed
    // inside it.
    while (samples_.size() > 2 && samples_[1].at < now - kSpan) samples_.pop_front();
}

void RateMeter::Moved(Clock::time_point now) {
    if (started()) moved_ = std::max(moved_, now);
}

uint64_t RateMeter::Rate() const {
    if (samples_.size() < 2) return 0;
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    int64_t bytes = last.done - first.done;
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(last.at - first.at).count();
    if (bytes <= 0 || micros <= 0) return 0;
    return static_cast<uint64_t>(bytes) * 1000000 / static_cast<uint64_t>(micros);
}

bool RateMeter::Stalled(Clock::time_point now) const {
    if (!started()) return false;
    Clock::duration limit = kStallAfter;
    if (samples_.size() >= 2) {
        // The mean gap: four samples over 9 s give 3 s, so the limit rises from 5 to 9 s.
        auto gap = (samples_.back().at - samples_.front().at) / static_cast<int>(samples_.size() - 1);
        limit = std::max<Clock::duration>(limit, gap * kStallGaps);
    }
    return now - moved_ > limit;
}

std::chrono::seconds RateMeter::Silent(Clock::time_point now) const {
    if (!started() || now <= moved_) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(now - moved_);
}

}  // namespace zarvane
