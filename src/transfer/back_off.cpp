#include "transfer/back_off.h"

#include <algorithm>

#include "host/module.h"
#include "link/serial_link.h"
#include "link/tick_clock.h"
#include "protocol/handshake.h"
#include "protocol/reception.h"
#include "transfer/block_resize.h"
#include "zarvane/rate_codes.h"

namespace zv {

namespace {

// Block times a pause lasts at first, and at most.
constexpr uint8_t kFirstPauseBlocks = 4;
constexpr uint8_t kLongestPauseBlocks = 16;
// Blocks acknowledged after a pause, before the next error, that show it
// let the line or the receiver recover.
constexpr uint32_t kRecoveredRun = 8;
// The block-time budget a pause is bounded by on a line of no named rate:
// that of a 1024-byte block at 115200.
constexpr int32_t kUnnamedLinePauseBudgetMs = 356;
// Bounds of the share of the transfer's time that pauses may take.
constexpr uint8_t kLeastShare = 3;
constexpr uint8_t kMostShare = 50;
// Pauses judged in a row, none followed by a clean run, after which the
// errors are taken for the line's own: each was longer than the last, and
// the first may have been too short for what the queue still held.
constexpr uint8_t kUnhelpedPausesForNoise = 3;

// Whether the blocks sent after the last pause came through in a clean
// run up to the first error about one of them (or up to now). Counted in
// blocks of the agreed size: blocks made smaller for a noisy line come many
// between two hits, which is no recovery.
bool RecoveredSincePause(const Module& m) {
    const TransmitRecord& t = m.transmit;
    const PauseBudget& p = t.pauses;
    const uint32_t runEnd = p.errorSincePause ? p.ackedAtErrorSincePause : t.ackedBlocks;
    return runEnd > p.ackedAtPause &&
           runEnd - p.ackedAtPause >= kRecoveredRun * static_cast<uint32_t>(BlocksPerAgreedBlock(m));
}

// A pause of a few block times at the measured rate, but never longer than
// as many block times at the line rate: the measured rate comes from the
// acknowledged position, which may fall back on a bad line, and a rate of a
// few bytes a second would stop the transmitter for minutes at a time.
int32_t PauseLength(const Module& m, int32_t blocks) {
    uint16_t cps = m.counters.TxCps;
    // The block-time budget is four block times at the line rate. A line
    // the host could not name a rate for is told the fastest, where it
    // comes to nothing: a pipe in front of a slow link, a receiver that
    // overflows, would get no pause at all. There the measured rate alone
    // sets it, bounded as on a modem line.
    int32_t budget = m.handshake.BlockTimeBudget;
    if (m.options().LinkRate >= kFastestCodedRate) budget = std::max(budget, kUnnamedLinePauseBudgetMs);
    int32_t longest = budget * blocks / 4;
    int32_t pause = cps != 0 ? blocks * static_cast<int32_t>(m.transmit.HeaderBlockSize) * 1000 / cps : longest;
    return std::min(pause, longest);
}

// How long the next pause may be: pauses take at most a share of the time
// since the first file started. A pause followed by a clean run of blocks
// helped (an overrun, a receiver or modem that had to catch up) and the
// share grows. Errors that came back at once either come whatever the
// sender does (noise on a fast line) or the pause was too short for what
// the line still held (a transmit buffer the sender cannot see): the next
// pause is longer, and the share shrinks, so that noise does not idle the
// line.
int32_t AllowedPause(Module& m) {
    TransmitRecord& t = m.transmit;
    PauseBudget& p = t.pauses;
    if (p.blocks == 0) p.blocks = kFirstPauseBlocks;
    if (p.judging) {
        p.helped = RecoveredSincePause(m);
        p.unhelpedInARow = p.helped ? 0 : static_cast<uint8_t>(std::min(p.unhelpedInARow + 1, 255));
        if (p.helped) {
            p.sharePercent = std::min<uint8_t>(p.sharePercent * 2, kMostShare);
        } else {
            p.sharePercent = std::max<uint8_t>(p.sharePercent * 3 / 4, kLeastShare);
            p.blocks = std::min<uint8_t>(p.blocks * 2, kLongestPauseBlocks);
        }
        p.judging = false;
    }
    bool urgent = p.urgent;
    p.urgent = false;
    if (urgent) return PauseLength(m, kFirstPauseBlocks);
    if (!p.started) return PauseLength(m, p.blocks);
    int64_t allowed = int64_t{MillisecondsSince(p.startMs)} * p.sharePercent / 100 - p.pausedMs;
    return static_cast<int32_t>(std::clamp<int64_t>(allowed, 0, PauseLength(m, p.blocks)));
}

}  // namespace

void BackOff(Module& m, uint16_t block) {
    Settings& s = m.options();
    TransmitRecord& t = m.transmit;
    // The blocks that were on their way when the last pause began fail
    // with the one that caused it; their errors are not news.
    if (t.pauses.sentAtPause != 0 && t.lastSentAs[block % t.lastSentAs.size()] <= t.pauses.sentAtPause) return;
    // Narrowing is backing off too, by a block a pause: where pauses do not
    // help (noise), a window of 2 would only leave the sender waiting on
    // every lost answer. Where the last one helped (a receiver losing what
    // overflows its buffer), the window is halved, so that a few pauses
    // bring what is in flight down to what the receiver holds; clean runs
    // widen it a block at a time.
    int32_t pause = AllowedPause(m);
    if (pause <= 0) return;
    if (s.AckWindow > 2) {
        s.AckWindow = t.pauses.helped ? std::max<uint16_t>(s.AckWindow / 2, 2) : s.AckWindow - 1;
        ShowOptionSummary(m);
    }
    int32_t start = MillisecondsNow();
    while (MillisecondsSince(start) < pause && m.driver.ExitCode == 0) {
        IdlePoll(m, 601);
        ReceivePump(m);
    }
    t.pauses.pausedMs += MillisecondsSince(start);
    t.pauses.judging = true;
    // The blocks still in flight are acknowledged after it whatever it
    // did: the clean run that judges it starts past them.
    t.pauses.ackedAtPause = t.ackedBlocks + static_cast<uint16_t>(t.LastSent - t.LastAcked);
    t.pauses.sentAtPause = t.dataSent;
    t.pauses.errorSincePause = false;
}

void NoteErrorForPause(Module& m, uint16_t block) {
    TransmitRecord& t = m.transmit;
    PauseBudget& p = t.pauses;
    if (!p.judging || p.errorSincePause || t.lastSentAs[block % t.lastSentAs.size()] <= p.sentAtPause) return;
    p.errorSincePause = true;
    p.ackedAtErrorSincePause = t.ackedBlocks;
}

void WidenWindow(Module& m) {
    Settings& s = m.options();
    if (s.DisableAck || s.AckWindow >= m.handshake.NegotiatedWindow) return;
    ++s.AckWindow;
    ShowOptionSummary(m);
}

std::optional<bool> PausesHelp(const Module& m) {
    const PauseBudget& p = m.transmit.pauses;
    if (!p.judging) return p.helped;
    if (RecoveredSincePause(m)) return true;
    if (p.errorSincePause) return false;
    return std::nullopt;
}

bool PausesNeverHelp(const Module& m) {
    const PauseBudget& p = m.transmit.pauses;
    const std::optional<bool> helps = PausesHelp(m);
    if (!helps || *helps) return false;
    // The verdict on the pause being judged comes on top of those before it.
    return p.unhelpedInARow + (p.judging ? 1 : 0) >= kUnhelpedPausesForNoise;
}

}  // namespace zv
