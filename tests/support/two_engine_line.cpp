/*
 * Runs two engines against each other in simulated time, with one simulated line for each
 * direction between their hosts. A round gives each running engine a slice, pumps posted messages
 * and then moves the clock, which feeds the senders' queues into the lines and hands arrived bytes
 * to the receivers. An engine that waits inside its slice comes back in through the host and yield
 * hooks, which move the same clock and lines. Frame faults are applied between a sender's queue
 * and its line, while the line applies its own faults.
 */
#include "support/two_engine_line.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "host/host_records.h"
#include "zarvane/rate_codes.h"
#include "platform/message.h"
#include "platform/message_box.h"

namespace zv::test {

namespace {

// The framing hits draw from a stream of their own, apart from the line's.
constexpr uint64_t kFramingStream = 100;

}  // namespace

TwoEngineLine::TwoEngineLine(LineOptions options) : options_(options) {
    plat::ShownMessageBoxes().clear();
    plat::SetHeadlessMessageBoxAnswer(0);
    SetUp(aToB_, a.host, options.echoToA ? a.host : b.host, options.aToB, 0);
    SetUp(bToA_, b.host, a.host, options.bToA, 1);
    for (Engine* e : {&a, &b}) {
        e->host.queueWrites = true;
        e->host.comBuffer = options.comBuffer;
        e->host.rateWord = RateWord(options.bitsPerSecond);
        e->host.onWait = [this] { WhileWaiting(); };
    }
    // This hook is process-wide and captures this object, so the destructor has to clear it.
    plat::SetYieldHook([this] { WhileWaiting(); });
    // Runs repeat exactly whatever ran before them in the process.
    a.transferNumber = 0x1111;
    b.transferNumber = 0x2222;
}

void TwoEngineLine::SetUp(Direction& d, FakeHost& from, FakeHost& to, const LineFaults& faults, uint64_t number) {
    d.from = &from;
    d.to = &to;
    d.faults = faults;
    zvlinesim::DirectionSettings line;
    line.bitsPerSecond = options_.bitsPerSecond;
    line.latency = std::chrono::milliseconds(options_.latencyMs);
    line.bitErrorRate = faults.bitErrorRate;
    line.lossRate = faults.lostByteRate;
    line.noise.rate = faults.noiseBurstRate;
    // The clamp to 1 keeps a zero or negative setting from turning into an empty or huge unsigned
    // length.
    line.noise.maxLength = static_cast<uint32_t>(std::max(1, faults.noiseBurstMax));
    // Left unset for a negative count, since casting -1 would give a huge byte count instead of
    // "never".
    if (faults.carrierLossAfter >= 0) line.dropAfter = static_cast<uint64_t>(faults.carrierLossAfter);
    // The host's COM buffer is the transmit buffer: the line holds only
    // the byte on its way out.
    line.sendBuffer = 1;
    line.receiverShare = faults.receiverShare;
    line.receiveBuffer = faults.receiveBuffer;
    d.line.emplace(line, options_.seed, number, Now());
    // The two directions draw framing hits from streams 100 and 101, while their lines use 0 and
    // 1.
    d.framingRandom.emplace(options_.seed, kFramingStream + number);
}

zvlinesim::Time TwoEngineLine::Now() const { return zvlinesim::Time{} + std::chrono::milliseconds(clock.Elapsed()); }

LineStats TwoEngineLine::Direction::Stats() const {
    zvlinesim::DirectionCounts counts = line->counts();
    LineStats stats;
    stats.carried = carried;
    stats.delivered = counts.bytesOut;
    stats.bitsFlipped = counts.faults.bitErrors;
    stats.bytesLost = counts.faults.bytesLost;
    stats.noiseBytes = counts.faults.noiseBytes;
    stats.framingHits = framingHits;
    stats.framesLost = framesLost;
    stats.codesHit = codesHit;
    stats.bytesOverrun = counts.bytesOverrun;
    return stats;
}

TwoEngineLine::~TwoEngineLine() { plat::SetYieldHook({}); }

void TwoEngineLine::StartBoth(bool aSends, bool bSends) {
    a.Start(aSends);
    b.Start(bSends);
}

TwoEngineLine::Result TwoEngineLine::Run(int64_t limitMs) {
    return RunUntil([] { return false; }, limitMs);
}

TwoEngineLine::Result TwoEngineLine::RunUntil(const std::function<bool()>& stop, int64_t limitMs) {
    Result result;
    int64_t start = clock.Elapsed();
    // An engine that was never started counts as done, so a run with only one started ends when
    // that one finishes.
    auto done = [&] { return (!a.started() || a.finished()) && (!b.started() || b.finished()); };
    while (!done() && clock.Elapsed() - start < limitMs) {
        if (a.started() && !a.finished()) a.Slice();
        if (b.started() && !b.finished()) b.Slice();
        // The host's message loop: windows get what was posted to them.
        plat::PumpMessages();
        Advance(1);
        // Tested after the round, so one round runs even if the condition already held at the
        // start.
        if (stop()) break;
    }
    result.finished = done();
    result.elapsedMs = clock.Elapsed() - start;
    return result;
}

bool TwoEngineLine::PastHandshake(const Engine& e) {
    return e.host.driverState() >= static_cast<int>(DriverState::BatchStart);
}

bool TwoEngineLine::RunPastHandshake(int64_t limitMs) {
    RunUntil([&] { return PastHandshake(a) && PastHandshake(b); }, limitMs);
    // Asked again because the run also ends at the time limit or when the engines finish.
    return PastHandshake(a) && PastHandshake(b);
}

void TwoEngineLine::Advance(int64_t milliseconds) {
    clock.Advance(milliseconds);
    zvlinesim::Time now = Now();
    for (Direction* d : {&aToB_, &bToA_}) {
        Feed(*d, now);
        d->line->Advance(now);
        Deliver(*d);
    }
    // Checked after both deliveries, so bytes that arrived in this step still reach their
    // receivers. A loss in one direction takes down both.
    if (!carrierLost_ && (aToB_.line->CarrierLost() || bToA_.line->CarrierLost())) DropCarrier();
}

void TwoEngineLine::Feed(Direction& d, zvlinesim::Time now) {
    if (carrierLost_) {
        // A dead line takes whatever the sender writes.
        d.from->txQueue.clear();
        return;
    }
    while (!d.from->txQueue.empty() && d.line->Room() > 0) {
        uint8_t byte = d.from->txQueue.front();
        // Popped before the fault steps, which look at the queue's new front to see the byte after
        // an STX.
        d.from->txQueue.pop_front();
        ++d.carried;
        // A dropped byte counts as carried but never enters the line, so it takes up no line time.
        if (LoseFrameByte(d, byte)) continue;
        byte = HitFraming(d, HitCode(d, byte));
        d.line->Send(std::span<const uint8_t>(&byte, 1), now);
    }
}

uint8_t TwoEngineLine::HitFraming(Direction& d, uint8_t byte) {
    double rate = d.faults.framingHitRate;
    // The random draw comes last, so only STX and ESC bytes use up numbers from the stream.
    if (rate <= 0 || (byte != 0x02 && byte != 0x1B) || d.framingRandom->Unit() >= rate) return byte;
    ++d.framingHits;
    return byte ^ static_cast<uint8_t>(1u << d.framingRandom->Between(0, 7));
}

uint8_t TwoEngineLine::HitCode(Direction& d, uint8_t byte) {
    const LineFaults& f = d.faults;
    if (f.codeHits.empty()) return byte;
    if (d.nextHit != 0) {
        byte ^= d.nextHit;
        d.nextHit = 0;
        ++d.codesHit;
        return byte;
    }
    if (byte != 0x02 || d.from->txQueue.empty()) return byte;
    uint8_t code = d.from->txQueue.front();
    // Frames dropped by LoseFrameByte never get here, so they are not counted. With the first 'D'
    // frame lost and a hit on 'D' number 1, the second 'D' sent is the one hit.
    int seen = ++d.hitCount[code];
    for (const LineFaults::CodeHit& hit : f.codeHits) {
        // The flip waits for the next call, which carries the code byte: 'N' (0x4E) with flip 0x01
        // arrives as 0x4F. Zero means nothing is armed, so a flip of 0 has no effect.
        if (static_cast<uint8_t>(hit.code) == code && hit.nth == seen) d.nextHit = hit.flip;
    }
    return byte;
}

bool TwoEngineLine::LoseFrameByte(Direction& d, uint8_t byte) {
    const LineFaults& f = d.faults;
    if (f.framesLost.empty() && f.codesLost.empty()) return false;
    if (d.dropping) {
        // The closing ESC is itself lost, and the byte after it is looked at afresh.
        if (byte == 0x1B) d.dropping = false;
        return true;
    }
    // A raw STX starts a frame; the code follows it in the same write.
    if (byte != 0x02 || d.from->txQueue.empty()) return false;
    uint8_t code = d.from->txQueue.front();
    // Counts lost frames too, so an entry's number refers to frames as the sender wrote them.
    int seen = ++d.codeCount[code];
    bool lose = f.codesLost.find(static_cast<char>(code)) != std::string::npos;
    for (const auto& [lostCode, nth] : f.framesLost) lose = lose || (static_cast<uint8_t>(lostCode) == code && nth == seen);
    if (!lose) return false;
    ++d.framesLost;
    d.dropping = true;
    return true;
}

void TwoEngineLine::Deliver(Direction& d) {
    std::span<const uint8_t> arrived = d.line->Arrived();
    d.to->toModule.insert(d.to->toModule.end(), arrived.begin(), arrived.end());
    // Released only after the copy, because the span is a view of bytes the line still holds.
    d.line->Take(arrived.size());
}

void TwoEngineLine::DropCarrier() {
    carrierLost_ = true;
    a.host.carrierTimeout = true;
    b.host.carrierTimeout = true;
    aToB_.line->HangUp();
    bToA_.line->HangUp();
}

void TwoEngineLine::WhileWaiting() {
    // A module waiting inside its slice: time and the line move, and the
    // other engine gets its slices (a busy one returns at once).
    if (waitDepth_ > 1) {
        Advance(1);
        return;
    }
    ++waitDepth_;
    Advance(1);
    for (Engine* e : {&a, &b}) {
        if (e->started() && !e->finished()) e->Slice();
    }
    --waitDepth_;
}

}  // namespace zv::test
