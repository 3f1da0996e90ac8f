#include "transfer/window_fit.h"

#include <algorithm>

#include "link/tick_clock.h"
#include "zarvane/rate_codes.h"

namespace zv {

namespace {

// A round trip within this much of the fastest still counts as keeping up:
// the clock reads hundredths of a second, and a few blocks' processing
// varies.
int32_t Slack(int32_t fastest) { return std::max(fastest / 2, 20); }

// Blocks that may be in flight beyond `window`, at most.
uint16_t MostExtra(uint16_t window) {
    return static_cast<uint16_t>(kMaxFittedWindow - std::min(window, kMaxFittedWindow));
}

}  // namespace

void FitStart(WindowFit& fit, uint16_t window, uint32_t linkRate) {
    // Serial lines past the rate word's top code and network lines (TCP,
    // ssh, a pipe) all read as that code's rate.
    fit.extra = linkRate >= kFastestCodedRate ? MostExtra(window) : 0;
}

void FitNewFile(WindowFit& fit) { fit.sentAt.fill(-1); }

void FitBlockSent(WindowFit& fit, uint16_t block, bool again) {
    fit.sentAt[block % WindowFit::kStamps] = again ? -1 : MillisecondsNow();
}

void FitAcknowledged(WindowFit& fit, uint16_t block, uint16_t newly, uint16_t window, bool full, bool mayWiden,
                     uint16_t extraInUse) {
    if (!mayWiden) {
        fit.extra = 0;
        return;
    }
    int32_t sent = fit.sentAt[block % WindowFit::kStamps];
    if (sent < 0) return;
    int32_t trip = MillisecondsSince(sent);
    // The first round trip is its own fastest: it says nothing yet.
    bool compared = fit.fastestMs >= 0;
    if (!compared || trip < fit.fastestMs) fit.fastestMs = trip;
    if (!compared) return;
    int32_t slack = Slack(fit.fastestMs);
    if (trip <= fit.fastestMs + slack) {
        if (full) fit.extra = static_cast<uint16_t>(std::min<int>(fit.extra + newly, MostExtra(window)));
    } else if (trip > 2 * (fit.fastestMs + slack)) {
        fit.extra = std::min(fit.extra, extraInUse);
        fit.extra = static_cast<uint16_t>(fit.extra - std::min(fit.extra, newly));
    }
}

}  // namespace zv
