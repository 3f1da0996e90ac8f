// One direction of the simulated line, stepped through simulated time.

#include "line/line_direction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zvlinesim {
namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

// What the receiver got, and the direction's counts at the end.
struct Carried {
    std::vector<uint8_t> received;
    DirectionCounts counts;
    Time end;
};

// Feeds bytes in pieces of the given sizes (cycling) one step of the clock
// apart, then lets the clock run until all is through.
Carried Carry(const DirectionSettings& settings, const std::vector<uint8_t>& sent, std::vector<size_t> pieces,
          std::chrono::microseconds step = 100us, uint64_t seed = 42) {
    Time now{};
    LineDirection line(settings, seed, 0, now);
    Carried run;
    size_t offset = 0, piece = 0;
    auto drain = [&] {
        auto arrived = line.Arrived();
        run.received.insert(run.received.end(), arrived.begin(), arrived.end());
        line.Take(arrived.size());
    };
    while (offset < sent.size()) {
        size_t n = std::min({pieces[piece++ % pieces.size()], sent.size() - offset, line.Room()});
        line.Send({sent.data() + offset, n}, now);
        offset += n;
        drain();
        now += step;
        line.Advance(now);
    }
    line.EndOfSending();
    drain();
    while (!line.Finished()) {
        auto next = line.NextChange();
        EXPECT_TRUE(next.has_value());
        if (!next) break;
        now = std::max(now, *next);
        line.Advance(now);
        drain();
    }
    run.counts = line.counts();
    run.end = now;
    return run;
}

TEST(LineDirection, UnlimitedCleanLinePassesEveryByteAtOnce) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    auto sent = Pattern(100000);
    Carried run = Carry(settings, sent, {4096});
    EXPECT_EQ(run.received, sent);
    EXPECT_EQ(run.counts.bytesIn, sent.size());
    EXPECT_EQ(run.counts.bytesOut, sent.size());
}

TEST(LineDirection, RateTakesTenBitTimesPerByteInSmallSteps) {
    DirectionSettings settings;
    settings.bitsPerSecond = 115200;
    auto sent = Pattern(11520);  // one second of line time
    Time now{};
    LineDirection line(settings, 1, 0, now);
    line.Send(sent, now);
    size_t received = 0, largestStep = 0;
    while (received < sent.size()) {
        if (received > 0) {
            now = *line.NextChange();
            line.Advance(now);
        }
        size_t n = line.Arrived().size();
        largestStep = std::max(largestStep, n);
        line.Take(n);
        received += n;
        // Never ahead of the rate by more than the small burst.
        double allowed = std::chrono::duration<double>(now - Time{}).count() * 11520 + 100;
        ASSERT_LE(static_cast<double>(received), allowed);
    }
    EXPECT_NEAR(std::chrono::duration<double>(now - Time{}).count(), 1.0, 0.01);
    EXPECT_LE(largestStep, 100u) << "bytes leave in small steps, not in lumps";
}

TEST(LineDirection, ALateWakeUpCostsABusyLineNoTime) {
    // The simulator on a loaded machine looks every 50 ms instead of every
    // few: one second of line time still arrives in one second.
    DirectionSettings settings;
    settings.bitsPerSecond = 115200;
    auto sent = Pattern(11520);
    Time now{};
    LineDirection line(settings, 1, 0, now);
    line.Send(sent, now);
    size_t received = 0;
    while (received < sent.size() && now < Time{} + 5s) {
        now += 50ms;
        line.Advance(now);
        received += line.Arrived().size();
        line.Take(line.Arrived().size());
    }
    EXPECT_EQ(received, sent.size());
    EXPECT_LE(now - Time{}, 1050ms);
}

TEST(LineDirection, LatencyHoldsEveryByteBack) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    settings.latency = 50ms;
    Time start{};
    LineDirection line(settings, 1, 0, start);
    line.Send(Pattern(10), start);
    line.Advance(start + 49ms);
    EXPECT_TRUE(line.Arrived().empty());
    EXPECT_EQ(line.NextChange(), start + 50ms);
    line.Advance(start + 50ms);
    EXPECT_EQ(line.Arrived().size(), 10u);
}

TEST(LineDirection, FaultsDependOnTheStreamNotOnHowItIsCut) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    settings.bitErrorRate = 1e-4;
    settings.lossRate = 1e-3;
    settings.noise = {.rate = 1e-3, .perSecond = false, .minLength = 2, .maxLength = 5};
    auto sent = Pattern(200000);
    Carried whole = Carry(settings, sent, {65536});
    Carried bytewise = Carry(settings, sent, {1, 7, 300, 4093});
    EXPECT_EQ(whole.received, bytewise.received);
    const FaultCounts& f = whole.counts.faults;
    EXPECT_EQ(f.bitErrors, bytewise.counts.faults.bitErrors);
    EXPECT_EQ(f.bytesLost, bytewise.counts.faults.bytesLost);
    EXPECT_EQ(f.noiseBursts, bytewise.counts.faults.noiseBursts);

    // Near what the rates promise: 160 flipped bits, 200 lost bytes, 200 bursts.
    EXPECT_GT(f.bitErrors, 100u);
    EXPECT_LT(f.bitErrors, 230u);
    EXPECT_GT(f.bytesLost, 140u);
    EXPECT_LT(f.bytesLost, 270u);
    EXPECT_GT(f.noiseBursts, 140u);
    EXPECT_LT(f.noiseBursts, 270u);
    EXPECT_GE(f.noiseBytes, 2 * f.noiseBursts);
    EXPECT_LE(f.noiseBytes, 5 * f.noiseBursts);
    EXPECT_EQ(whole.received.size(), sent.size() - f.bytesLost + f.noiseBytes);

    Carried otherSeed = Carry(settings, sent, {65536}, 100us, 43);
    EXPECT_NE(otherSeed.received, whole.received);
}

TEST(LineDirection, BitErrorsFlipExactlyTheCountedBits) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    settings.bitErrorRate = 1e-3;
    std::vector<uint8_t> sent(50000, 0x00);
    Carried run = Carry(settings, sent, {50000});
    uint64_t flipped = 0;
    for (uint8_t byte : run.received) flipped += static_cast<uint64_t>(__builtin_popcount(byte));
    EXPECT_EQ(flipped, run.counts.faults.bitErrors);
    EXPECT_GT(flipped, 0u);
}

TEST(LineDirection, CarrierDropsRightAfterItsByteCount) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    settings.dropAfter = 1000;
    Time now{};
    LineDirection line(settings, 1, 0, now);
    line.Send(Pattern(5000), now);
    EXPECT_EQ(line.Arrived().size(), 1000u);
    line.Take(1000);
    EXPECT_TRUE(line.CarrierLost());
    line.HangUp();
    EXPECT_EQ(line.counts().bytesDiscarded, 4000u);
    EXPECT_TRUE(line.Finished());
}

TEST(LineDirection, SlowReceiverHoldsTheSender) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    Time now{};
    LineDirection line(settings, 1, 0, now);
    std::vector<uint8_t> chunk(64 * 1024);
    size_t sent = 0;
    while (line.Room() > 0) {
        size_t n = std::min(chunk.size(), line.Room());
        line.Send({chunk.data(), n}, now);
        sent += n;
    }
    EXPECT_EQ(sent, LineDirection::kBufferLimit);
    line.Take(1000);
    EXPECT_EQ(line.Room(), 1000u);
}

TEST(LineDirection, ARatedLineHoldsItsSenderOnceItsSendBufferIsFull) {
    // 9600 bps: 960 bytes a second. The sender may run only a send buffer
    // ahead of the line, so what it writes later is not stuck behind seconds
    // of old bytes.
    DirectionSettings settings;
    settings.bitsPerSecond = 9600;
    Time now{};
    LineDirection line(settings, 1, 0, now);
    EXPECT_EQ(line.Room(), kDefaultSendBuffer);
    line.Send(Pattern(kDefaultSendBuffer), now);
    EXPECT_LT(line.Room(), 10u);   // what left at once
    for (int step = 0; step < 250; ++step) {
        now += 4ms;
        line.Advance(now);
    }
    EXPECT_NEAR(static_cast<double>(line.Room()), 960, 20);

    settings.sendBuffer = 100;
    LineDirection small(settings, 1, 0, now);
    EXPECT_EQ(small.Room(), 100u);
}

TEST(LineDirection, AFullSendBufferTakesMoreOnlyOnceAGoodPartHasLeft) {
    // A sender on a full line is read again once a quarter of the buffer
    // (at most 1 KiB) is free, not for every few bytes that leave.
    struct Case {
        uint64_t sendBuffer;
        size_t refill;
    };
    for (Case c : {Case{0, 1024}, Case{100, 25}, Case{1, 1}}) {
        DirectionSettings settings;
        settings.bitsPerSecond = 9600;
        settings.sendBuffer = c.sendBuffer;
        Time now{};
        LineDirection line(settings, 1, 0, now);
        EXPECT_TRUE(line.TakesMore());
        line.Send(Pattern(line.Room()), now);
        while (line.Room() < c.refill) {
            EXPECT_FALSE(line.TakesMore()) << line.Room();
            now += 4ms;
            line.Advance(now);
            line.Take(line.Arrived().size());
        }
        EXPECT_TRUE(line.TakesMore()) << c.sendBuffer;
    }
}

// A receiving end that takes 80 % of the line rate into a 1000-byte buffer:
// a sender that keeps below that loses nothing; one at the full rate loses
// nothing until the buffer has filled, then what overflows it, and the
// receiver never gets bytes faster than its share.
TEST(LineDirection, ASlowReceivingEndLosesWhatOverflowsItsBuffer) {
    DirectionSettings settings;
    settings.bitsPerSecond = 115200;   // 11520 bytes a second; the end takes 9216
    settings.receiverShare = 0.8;
    settings.receiveBuffer = 1000;
    auto sent = Pattern(11520);

    Carried paced = Carry(settings, sent, {80}, 10ms);   // 8000 bytes a second
    EXPECT_EQ(paced.received, sent);
    EXPECT_EQ(paced.counts.bytesOverrun, 0u);

    Carried flat = Carry(settings, sent, {4096});
    EXPECT_EQ(flat.received.size() + flat.counts.bytesOverrun, sent.size());
    EXPECT_EQ(flat.counts.bytesOut, flat.received.size());
    // The buffer fills at 2304 bytes a second: full after 0.43 s, when 5000
    // bytes had arrived; the last 0.57 s lose 2304 a second.
    EXPECT_NEAR(static_cast<double>(flat.counts.bytesOverrun), 1304, 60);
    ASSERT_GT(flat.received.size(), 4900u);
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 4900, flat.received.begin()));
    // The rest are what was sent, in order, with gaps.
    auto at = sent.begin();
    for (uint8_t byte : flat.received) {
        at = std::find(at, sent.end(), byte);
        ASSERT_NE(at, sent.end());
        ++at;
    }
    // The last second's arrivals plus the full buffer, at 9216 a second.
    EXPECT_NEAR(std::chrono::duration<double>(flat.end - Time{}).count(), 1.0 + 1000.0 / 9216, 0.02);
}

TEST(LineDirection, TimedNoiseComesOnAQuietLineAndStopsWithTheSender) {
    DirectionSettings settings;
    settings.bitsPerSecond = 0;
    settings.noise = {.rate = 100, .perSecond = true, .minLength = 1, .maxLength = 1};
    Time now{};
    LineDirection line(settings, 1, 0, now);
    line.Advance(now + 1s);
    uint64_t bursts = line.counts().faults.noiseBursts;
    EXPECT_GT(bursts, 60u);
    EXPECT_LT(bursts, 140u);
    EXPECT_EQ(line.Arrived().size(), bursts);
    line.Take(line.Arrived().size());
    line.EndOfSending();
    line.Advance(now + 2s);
    EXPECT_EQ(line.counts().faults.noiseBursts, bursts);
    EXPECT_TRUE(line.Finished());
}

}  // namespace
}  // namespace zvlinesim
