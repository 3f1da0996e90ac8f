#include "transfer/window_limits.h"

#include <algorithm>

#include "host/module.h"
#include "link/serial_link.h"
#include "transfer/back_off.h"
#include "transfer/block_resize.h"
#include "transfer/blocks.h"
#include "zarvane/rate_codes.h"

namespace zv {

namespace {

// Blocks acknowledged in a row, with no NAK, SEEK or time-out between
// them, after which the window widens by one.
constexpr uint16_t kCleanRunToWiden = 16;

// The rate the queue is bounded by on a line of no named rate before its
// acknowledgements show what it carries.
constexpr uint32_t kModemLineRate = 115200;

// Well inside what the receiver keeps track of (its map of 500 blocks).
constexpr int32_t kMostResizedWindow = 256;

}  // namespace

bool WindowMayFit(const Module& m) {
    const Settings& s = m.options();
    return !s.DisableAck && m.handshake.NegotiatedWindow == kDefaultAckWindow &&
           s.AckWindow == m.handshake.NegotiatedWindow;
}

int32_t BlocksAllowedInFlight(const Module& m) {
    int32_t window = m.options().AckWindow;
    // Blocks made smaller for a noisy line keep the bytes in flight the
    // window holds at the agreed size: the round trip is no shorter.
    if (const int32_t per = BlocksPerAgreedBlock(m); per > 1) window = std::min(window * per, kMostResizedWindow);
    return window + m.transmit.fit.extra;
}

uint16_t TransmitQueueLimit(const Module& m) {
    const TransmitRecord& t = m.transmit;
    uint16_t firstBlock = t.blockCount == 1 ? BlockLength(t.fileSize, t.HeaderBlockSize, 1, 1) : t.HeaderBlockSize;
    int32_t limit = std::max<int32_t>(ComQueueSize() - firstBlock - 100, 10);
    uint32_t rate = m.options().LinkRate;
    // A line of unknown speed (rate 0) is limited by the queue alone.
    if (rate != 0 && rate / 16 < static_cast<uint32_t>(limit)) limit = static_cast<int32_t>(rate / 16);
    // A line the host could name no rate for is told the fastest: once its
    // acknowledgements show what it carries (below the most a count of
    // bytes a second holds), that bounds the queue as a named rate would,
    // so that a pause of the back-off is not spent draining seconds of
    // queue into a receiver that overflows; until then, a modem line's.
    const uint16_t cps = m.counters.TxCps;
    if (rate >= kFastestCodedRate && cps < UINT16_MAX) {
        const int32_t carried = cps != 0 ? cps * 5 / 8 : static_cast<int32_t>(kModemLineRate / 16);
        limit = std::min<int32_t>(limit, std::max<int32_t>(carried, 2 * firstBlock));
    }
    return static_cast<uint16_t>(limit);
}

bool MayQueueBlock(const Module& m, int32_t inFlight, uint16_t queued) {
    const TransmitRecord& t = m.transmit;
    bool windowOpen = m.options().DisableAck || inFlight <= BlocksAllowedInFlight(m);
    // A change of block size waits for the blocks in flight to come home.
    return t.LastSent < t.blockCount && windowOpen && !t.AwaitingRecovery && queued < t.QueueLimit &&
           t.resize.cutTo == 0;
}

void CountCleanBlocks(Module& m, uint16_t acked) {
    TransmitRecord& t = m.transmit;
    if (acked <= t.LastAcked) return;
    const Settings& s = m.options();
    uint16_t newly = static_cast<uint16_t>(acked - t.LastAcked);
    t.ackedBlocks += newly;
    // Was the window full, within a block, when this came?
    const int32_t inFlight = static_cast<uint16_t>(t.LastSent - t.LastAcked);
    const int32_t allowed = BlocksAllowedInFlight(m);
    bool full = inFlight + 1 >= allowed;
    const int32_t extraInUse = std::clamp<int32_t>(inFlight - (allowed - t.fit.extra), 0, t.fit.extra);
    FitAcknowledged(t.fit, acked, newly, s.AckWindow, full, WindowMayFit(m), static_cast<uint16_t>(extraInUse));
    t.cleanBlocks = static_cast<uint16_t>(std::min<int>(t.cleanBlocks + newly, kCleanRunToWiden));
    if (t.cleanBlocks < kCleanRunToWiden) return;
    t.cleanBlocks = 0;
    WidenWindow(m);
}

}  // namespace zv
