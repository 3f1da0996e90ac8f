#include "support/two_engine_line.h"

#include <algorithm>

#include "host/host_records.h"
#include "zarvane/rate_codes.h"
#include "platform/message.h"
#include "platform/message_box.h"

namespace zv::test {

TwoEngineLine::TwoEngineLine(LineOptions options) : options_(options), random_(options.seed) {
    plat::ShownMessageBoxes().clear();
    plat::SetHeadlessMessageBoxAnswer(0);
    aToB_.from = &a.host;
    aToB_.to = options.echoToA ? &a.host : &b.host;
    aToB_.faults = options.aToB;
    bToA_.from = &b.host;
    bToA_.to = &a.host;
    bToA_.faults = options.bToA;
    for (Engine* e : {&a, &b}) {
        e->host.queueWrites = true;
        e->host.comBuffer = options.comBuffer;
        e->host.rateWord = RateWord(options.bitsPerSecond);
        e->host.onWait = [this] { WhileWaiting(); };
    }
    plat::SetYieldHook([this] { WhileWaiting(); });
    // Runs repeat exactly whatever ran before them in the process.
    a.transferNumber = 0x1111;
    b.transferNumber = 0x2222;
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
    auto done = [&] { return (!a.started() || a.finished()) && (!b.started() || b.finished()); };
    while (!done() && clock.Elapsed() - start < limitMs) {
        if (a.started() && !a.finished()) a.Slice();
        if (b.started() && !b.finished()) b.Slice();
        // The host's message loop: windows get what was posted to them.
        plat::PumpMessages();
        Advance(1);
        if (stop()) break;
    }
    result.finished = done();
    result.elapsedMs = clock.Elapsed() - start;
    return result;
}

void TwoEngineLine::Advance(int64_t milliseconds) {
    clock.Advance(milliseconds);
    double bytes = static_cast<double>(options_.bitsPerSecond) / 10000.0 * static_cast<double>(milliseconds);
    for (Direction* d : {&aToB_, &bToA_}) {
        Carry(*d, bytes);
        Deliver(*d);
    }
}

void TwoEngineLine::Carry(Direction& d, double bytes) {
    d.credit += bytes;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    while (d.credit >= 1.0 && !d.from->txQueue.empty()) {
        d.credit -= 1.0;
        uint8_t byte = d.from->txQueue.front();
        d.from->txQueue.pop_front();
        if (carrierLost_) continue;
        ++d.stats.carried;
        const LineFaults& f = d.faults;
        if (f.carrierLossAfter >= 0 && d.stats.carried > static_cast<uint64_t>(f.carrierLossAfter)) {
            DropCarrier();
            continue;
        }
        if (LoseFrameByte(d, byte)) continue;
        byte = HitCode(d, byte);
        if (f.lostByteRate > 0 && chance(random_) < f.lostByteRate) {
            ++d.stats.bytesLost;
            continue;
        }
        if (f.bitErrorRate > 0) {
            for (int bit = 0; bit < 8; ++bit) {
                if (chance(random_) < f.bitErrorRate) {
                    byte ^= static_cast<uint8_t>(1 << bit);
                    ++d.stats.bitsFlipped;
                }
            }
        }
        if (f.framingHitRate > 0 && (byte == 0x02 || byte == 0x1B) && chance(random_) < f.framingHitRate) {
            byte ^= static_cast<uint8_t>(1 << std::uniform_int_distribution<int>(0, 7)(random_));
            ++d.stats.framingHits;
        }
        int64_t arrival = clock.Elapsed() + options_.latencyMs;
        d.inFlight.emplace_back(arrival, byte);
        if (f.noiseBurstRate > 0 && chance(random_) < f.noiseBurstRate) {
            int length = std::uniform_int_distribution<int>(1, std::max(1, f.noiseBurstMax))(random_);
            for (int i = 0; i < length; ++i) {
                d.inFlight.emplace_back(arrival, static_cast<uint8_t>(random_()));
                ++d.stats.noiseBytes;
            }
        }
    }
    // An idle line saves up no capacity.
    if (d.from->txQueue.empty()) d.credit = std::min(d.credit, 1.0);
}

uint8_t TwoEngineLine::HitCode(Direction& d, uint8_t byte) {
    const LineFaults& f = d.faults;
    if (f.codeHits.empty()) return byte;
    if (d.nextHit != 0) {
        byte ^= d.nextHit;
        d.nextHit = 0;
        ++d.stats.codesHit;
        return byte;
    }
    if (byte != 0x02 || d.from->txQueue.empty()) return byte;
    uint8_t code = d.from->txQueue.front();
    int seen = ++d.hitCount[code];
    for (const LineFaults::CodeHit& hit : f.codeHits) {
        if (static_cast<uint8_t>(hit.code) == code && hit.nth == seen) d.nextHit = hit.flip;
    }
    return byte;
}

bool TwoEngineLine::LoseFrameByte(Direction& d, uint8_t byte) {
    const LineFaults& f = d.faults;
    if (f.framesLost.empty() && f.codesLost.empty()) return false;
    if (d.dropping) {
        if (byte == 0x1B) d.dropping = false;
        return true;
    }
    // A raw STX starts a frame; the code follows it in the same write.
    if (byte != 0x02 || d.from->txQueue.empty()) return false;
    uint8_t code = d.from->txQueue.front();
    int seen = ++d.codeCount[code];
    bool lose = f.codesLost.find(static_cast<char>(code)) != std::string::npos;
    for (const auto& [lostCode, nth] : f.framesLost) lose = lose || (static_cast<uint8_t>(lostCode) == code && nth == seen);
    if (!lose) return false;
    ++d.stats.framesLost;
    d.dropping = true;
    return true;
}

void TwoEngineLine::Deliver(Direction& d) {
    const bool slowEnd = d.faults.receiverShare < 1;
    if (slowEnd) {
        // A millisecond of the end's share of the rate; an idle end saves
        // up nothing.
        d.takeCredit += d.faults.receiverShare * static_cast<double>(options_.bitsPerSecond) / 10000.0;
        while (d.takeCredit >= 1.0 && !d.endBuffer.empty()) {
            d.takeCredit -= 1.0;
            d.to->toModule.push_back(d.endBuffer.front());
            d.endBuffer.pop_front();
            ++d.stats.delivered;
        }
        if (d.endBuffer.empty()) d.takeCredit = std::min(d.takeCredit, 1.0);
    }
    while (!d.inFlight.empty() && d.inFlight.front().first <= clock.Elapsed()) {
        uint8_t byte = d.inFlight.front().second;
        d.inFlight.pop_front();
        if (carrierLost_) continue;
        if (!slowEnd) {
            d.to->toModule.push_back(byte);
            ++d.stats.delivered;
        } else if (d.endBuffer.size() < d.faults.receiveBuffer) {
            d.endBuffer.push_back(byte);
        } else {
            ++d.stats.bytesOverrun;
        }
    }
}

void TwoEngineLine::DropCarrier() {
    carrierLost_ = true;
    a.host.carrierTimeout = true;
    b.host.carrierTimeout = true;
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
