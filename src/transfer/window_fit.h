// Fitting the window to a line with a round trip.
//
// The negotiated window of a few blocks carries at most window / round trip,
// far below what a TCP or ssh line can carry. While the window is what holds
// the transmitter back and acknowledgements come back about as fast as the
// fastest round trip seen, one more block may be in flight for each block
// acknowledged (the window doubles each round trip). Once the round trip
// grows, bytes are queueing somewhere (the line, or a slow reader, is
// carrying all it can) and it stops; when it grows much more, blocks are
// given back, from those really in flight: a wide start that the line
// never took up would otherwise be counted down a block an answer while
// the queue stays full. A line of the fastest rate the host can name (a network line
// among them) starts with the most blocks in flight, so that a short
// transfer over ssh or TCP is not over before the doubling has caught up;
// on a serial line the host's queue limit holds the bytes back anyway, and
// the round trip narrows what the line cannot carry. Only this side's count
// changes: a READY still carries the negotiated window, and the receiver
// answers each block whatever the window.
#pragma once

#include <array>
#include <cstdint>

namespace zv {

// The most blocks in flight, as for the window setting.
inline constexpr uint16_t kMaxFittedWindow = 1000;

struct WindowFit {
    static constexpr uint16_t kStamps = 1024;
    uint16_t extra = 0;          // blocks allowed in flight beyond the window
    int32_t fastestMs = -1;      // fastest round trip seen in this transfer; -1 none yet
    // When each block went out, by block number modulo kStamps, in
    // milliseconds since midnight; -1 unknown or sent more than once (its
    // acknowledgement may answer either copy).
    std::array<int32_t, kStamps> sentAt{};
};

// The window at the start of a transfer whose window may fit the line, on a
// line of `linkRate` bits per second as the host names it.
void FitStart(WindowFit& fit, uint16_t window, uint32_t linkRate);
// A new file: its block numbers start again.
void FitNewFile(WindowFit& fit);
void FitBlockSent(WindowFit& fit, uint16_t block, bool again);
// An acknowledgement of `block` covered `newly` blocks more; `full`: it came
// while the window was full, so the window is what held the transmitter.
// The window may grow beyond `window` only when `mayWiden`. `extraInUse`:
// the blocks in flight beyond the window when it came.
void FitAcknowledged(WindowFit& fit, uint16_t block, uint16_t newly, uint16_t window, bool full, bool mayWiden,
                     uint16_t extraInUse);

}  // namespace zv
