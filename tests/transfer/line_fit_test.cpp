// The transmitter fits itself to the line: the back-off pauses give a line
// or a receiver that loses bytes time to recover without idling a line that
// merely has noise, and the window grows to fill a line with a long round
// trip. Two engines over the simulated line; every figure is simulated time.

#include <gtest/gtest.h>

#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"
#include "zarvane/rate_codes.h"

namespace zv::test {
namespace {

struct Outcome {
    bool whole = false;       // the file arrived identical and both sides ended well
    double goodput = 0;       // file bytes a second of simulated time
    double pausedShare = 0;   // share of the time spent in back-off pauses
};

Outcome SendOne(TwoEngineLine& line, size_t bytes, uint32_t seed) {
    Bytes data = RandomBytes(bytes, seed);
    line.a.Offer("FIT.BIN", data);
    line.StartBoth(true, false);
    auto run = line.Run(20 * 60 * 1000);
    auto got = line.b.Received("FIT.BIN");
    Outcome o;
    o.whole = run.finished && line.a.exitCode() == 0 && line.b.exitCode() == 0 && got && *got == data;
    double seconds = static_cast<double>(std::max<int64_t>(run.elapsedMs, 1)) / 1000.0;
    o.goodput = static_cast<double>(bytes) / seconds;
    o.pausedShare = static_cast<double>(line.a.module.transmit.pauses.pausedMs) / 1000.0 / seconds;
    return o;
}

// Random bit errors hit more than half the blocks at 1e-4; pausing does not
// make them fewer, so the pauses must not idle the line, slow or fast.
TEST(LineFit, NoiseOnTheLineCostsFewPauses) {
    for (uint32_t rate : {115200u, 2000000u}) {
        SCOPED_TRACE(rate);
        LineOptions o;
        o.bitsPerSecond = rate;
        o.aToB.bitErrorRate = 1e-4;
        o.seed = 2;
        TwoEngineLine line(o);
        Outcome r = SendOne(line, 256 * 1024, 5);
        EXPECT_TRUE(r.whole);
        // Under a tenth of the time: with several blocks queued a step, the
        // runs after a pause judged as recoveries come sooner at 2 Mbit/s;
        // the pauses take about 4 % with this seed, near 11 % with the
        // unluckiest of the first five.
        EXPECT_LT(r.pausedShare, 0.11) << "goodput " << r.goodput;
        // About 42 % of 1024-byte blocks arrive clean at this error rate.
        EXPECT_GT(r.goodput, 0.3 * rate / 10);
    }
}

// A receiver that takes only 80 % of the line rate and loses what overflows
// its 4 KiB buffer: everything sent at the full rate after that is lost.
// Pauses let it catch up, and once one has helped the window is halved at
// each, so that it soon holds no more than the buffer takes: the transfer
// completes at more than half of what the receiver can take (67 % here, 76 %
// between two processes).
TEST(LineFit, AnOverrunReceiverCatchesUpInThePauses) {
    LineOptions o;
    o.aToB.receiverShare = 0.8;
    o.aToB.receiveBuffer = 4096;
    TwoEngineLine line(o);
    Outcome r = SendOne(line, 128 * 1024, 6);
    EXPECT_TRUE(r.whole);
    EXPECT_GT(line.statsAToB().bytesOverrun, 0u);
    EXPECT_GT(r.goodput, 0.52 * 0.8 * 11520);
    // The pauses helped, so they were let take a larger share.
    EXPECT_GT(line.a.module.transmit.pauses.sharePercent, 25);
}

// The same receiver on lines of every seed, told the line's rate or told
// only that it is the fastest (a pipe, an ssh session): its losses come in
// runs that the first short pauses may not cure while the queue still
// holds seconds of blocks, and taken for noise they made the blocks
// smaller, which a receiver that overflows by the second takes no better:
// 300 B/s, or a transfer given up. Every run completes at a good share of
// what the receiver takes.
TEST(LineFit, AnOverrunReceiverIsNotTakenForANoisyLine) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        for (bool rateTold : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (rateTold ? ", rate told" : ", fastest rate"));
            LineOptions o;
            o.aToB.receiverShare = 0.8;
            o.aToB.receiveBuffer = 4096;
            o.seed = seed;
            TwoEngineLine line(o);
            if (!rateTold) {
                line.a.host.rateWord = RateWord(kFastestCodedRate);
                line.b.host.rateWord = RateWord(kFastestCodedRate);
            }
            Outcome r = SendOne(line, 256 * 1024, seed);
            EXPECT_TRUE(r.whole);
            EXPECT_GT(r.goodput, 0.25 * 0.8 * 11520);
        }
    }
}

// A line told the fastest rate starts with the most blocks in flight; on a
// line that turns out slow the round trip grows with what waits in the
// queue, and the blocks allowed beyond the window are given back down to
// those really in flight, not counted down from the thousand the wide start
// allowed, which would leave the queue full for the whole transfer.
TEST(LineFit, AWideStartOnASlowLineIsGivenBack) {
    LineOptions o;
    TwoEngineLine line(o);
    line.a.host.rateWord = RateWord(kFastestCodedRate);
    line.b.host.rateWord = RateWord(kFastestCodedRate);
    Outcome r = SendOne(line, 128 * 1024, 9);
    EXPECT_TRUE(r.whole);
    EXPECT_LT(line.a.module.transmit.fit.extra, 16);
    EXPECT_GT(r.goodput, 0.9 * 11520);
}

// 100 ms round trip on a line of 400 KB/s: the default window of eight
// 1 KiB blocks alone would carry 80 KB/s. The window grows to fill the line;
// one the user chose is kept.
TEST(LineFit, TheWindowGrowsToFillALongRoundTrip) {
    struct Case {
        const char* window;   // both sides' AckWindow; nullptr the default
        double least, most;   // goodput as a share of the line
    };
    for (Case c : {Case{nullptr, 0.8, 1.0}, Case{"4", 0.0, 0.1}}) {
        SCOPED_TRACE(c.window ? c.window : "default");
        LineOptions o;
        o.bitsPerSecond = 4000000;
        o.latencyMs = 50;
        TwoEngineLine line(o);
        if (c.window) {
            line.a.SetSetting("AckWindow", c.window);
            line.b.SetSetting("AckWindow", c.window);
        }
        Outcome r = SendOne(line, 2 * 1024 * 1024, 7);
        EXPECT_TRUE(r.whole);
        EXPECT_GE(r.goodput, c.least * 400000);
        EXPECT_LE(r.goodput, c.most * 400000);
        // The READY packets still carry the negotiated window.
        EXPECT_EQ(line.a.module.options().AckWindow, c.window ? 4 : 8);
    }
}

// A short file over a long round trip on a fast line: grown from eight
// blocks, the window would need half a dozen round trips to reach what the
// line holds, longer than the file lasts. Started wide, the file takes a few
// round trips.
TEST(LineFit, AFastLineStartsWithTheWindowOfALongRoundTrip) {
    LineOptions o;
    o.bitsPerSecond = 40000000;
    o.latencyMs = 50;
    TwoEngineLine line(o);
    Outcome r = SendOne(line, 256 * 1024, 8);
    EXPECT_TRUE(r.whole);
    // The handshake, the file and its end take about five round trips.
    EXPECT_GE(r.goodput, 256.0 * 1024 / 0.7);
}

}  // namespace
}  // namespace zv::test
