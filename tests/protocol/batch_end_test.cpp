// The end of a batch: the sign-off drain against a scripted line; lost
// ENDs between two engines.

#include "protocol/batch_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

class BatchEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        // Time moves only when the test moves it.
        h.host.onService = nullptr;
    }
    // Runs SignOffStep every 10 ms, feeding `perStep` bytes before each;
    // the milliseconds until it reports done.
    int64_t SignOff(const Bytes& perStep) {
        int64_t start = h.clock.Elapsed();
        while (SignOffStep(h.module) != 0 && h.clock.Elapsed() - start < 60000) {
            h.host.toModule.insert(h.host.toModule.end(), perStep.begin(), perStep.end());
            h.clock.Advance(10);
        }
        return h.clock.Elapsed() - start;
    }
    ModuleHarness h;
};

TEST_F(BatchEndTest, SignOffSendsSixCanAndDrainsHalfASecondOfSilence) {
    h.host.fromModule.clear();
    int64_t took = SignOff({});
    EXPECT_EQ(h.host.fromModule, Bytes(6, 0x18));
    EXPECT_GE(took, 8 * 55);   // nine ticks, the first of them partly gone
    EXPECT_LT(took, 9 * 55 + 100);
}

TEST_F(BatchEndTest, SignOffEndsAtTheRemotesCan) { EXPECT_LT(SignOff({'x', 0x18}), 100); }

TEST_F(BatchEndTest, SignOffEndsAtTheRemotesCrLf) { EXPECT_LT(SignOff({'x', 0x0D, 0x0A}), 100); }

// A remote that signs off right after its END sends both in one go; read
// while this side still waited for the END, its CAN bytes cannot end the
// drain, and no more are coming: the drain ends once the line is empty.
TEST_F(BatchEndTest, SignOffEndsAtOnceWhenTheRemotesCameWithItsEnd) {
    ASSERT_NE(BatchEndStep(h.module), 0);
    Bytes end = Frame(message::kEnd);
    h.host.toModule.insert(h.host.toModule.end(), end.begin(), end.end());
    h.host.toModule.insert(h.host.toModule.end(), 6, 0x18);
    ReceivePump(h.module);
    while (BatchEndStep(h.module) != 0) ReceivePump(h.module);
    ASSERT_TRUE(h.module.batchEnd.BatchEndReceived);
    EXPECT_LT(SignOff({}), 100);
}

TEST_F(BatchEndTest, SignOffTakesAWaitingFloodAtOnce) {
    // A cancelling remote sends ESC pairs on every turn of its loop; on a
    // fast line a great many may wait. Once they stop, the drain ends half
    // a second later, not one slice per byte later.
    h.host.toModule.assign(300000, 0x1B);
    int64_t took = SignOff({});
    EXPECT_LT(took, 9 * 55 + 200);
    EXPECT_TRUE(h.host.toModule.empty());
}

TEST_F(BatchEndTest, SignOffDrainsAsLongAsOtherBytesKeepComing) {
    // One byte a step, each within half a second of the last.
    int64_t start = h.clock.Elapsed();
    for (int i = 0; i < 100; ++i) {
        h.host.toModule.push_back('x');
        ASSERT_NE(SignOffStep(h.module), 0);
        h.clock.Advance(50);
    }
    EXPECT_GT(h.clock.Elapsed() - start, 4000);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// The END frames of a noisy line, lost whole: however many are lost, the
// transfer neither hangs nor ends as a failure once every file is across.
TEST(BatchEndOnTheLine, LostEndsNeitherHangNorFailTheTransfer) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> aToB;   // END frames of a that are lost
        std::vector<std::pair<char, int>> bToA;
        bool bSends;
        double noise = 0;   // noise bursts per byte, both ways
        uint64_t seed = 1;  // the line's faults
    };
    const Case cases[] = {
        {"both ENDs lost", {{'Z', 1}}, {{'Z', 1}}, true},
        {"a's END lost", {{'Z', 1}}, {}, true},
        {"b's END lost", {}, {{'Z', 1}}, true},
        {"b's END lost, b only receives", {}, {{'Z', 1}}, false},
        {"a's END lost twice, b's once", {{'Z', 1}, {'Z', 2}}, {{'Z', 1}}, true},
        // A seed whose noise falls in the transfer (about three bursts
        // are due; the first seed draws none in it).
        {"noisy line, both ENDs lost", {{'Z', 1}}, {{'Z', 1}}, true, 1e-4, 2},
    };
    for (const Case& c : cases) {
        LineOptions o;
        o.aToB.framesLost = c.aToB;
        o.bToA.framesLost = c.bToA;
        o.aToB.noiseBurstRate = o.bToA.noiseBurstRate = c.noise;
        o.seed = c.seed;
        TwoEngineLine line(o);
        Bytes there = RandomBytes(20000, 1);
        Bytes back = RandomBytes(7000, 2);
        line.a.Offer("THERE.BIN", there);
        if (c.bSends) line.b.Offer("BACK.BIN", back);
        line.StartBoth();
        auto run = line.Run(15 * 60 * 1000);
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(line.a.exitCode(), 0) << c.name;
        EXPECT_EQ(line.b.exitCode(), 0) << c.name;
        EXPECT_TRUE(line.b.Received("THERE.BIN") == there) << c.name;
        if (c.bSends) {
            EXPECT_TRUE(line.a.Received("BACK.BIN") == back) << c.name;
        }
        EXPECT_EQ(line.statsAToB().framesLost + line.statsBToA().framesLost, c.aToB.size() + c.bToA.size())
            << c.name;
        if (c.noise > 0) {
            EXPECT_GT(line.statsAToB().noiseBytes + line.statsBToA().noiseBytes, 0u) << c.name;
        }
        // One receive time-out or so, not minutes.
        EXPECT_LT(run.elapsedMs, 2 * 60 * 1000) << c.name;
    }
}

// A line that loses every END: each side hears nothing more and ends the
// wait as with a remote that does not answer.
TEST(BatchEndOnTheLine, EveryEndLostEndsAsWithARemoteThatDoesNotAnswer) {
    LineOptions o;
    o.aToB.codesLost = "Z";
    o.bToA.codesLost = "Z";
    TwoEngineLine line(o);
    line.a.KeepErrorLog();
    line.a.Offer("THERE.BIN", RandomBytes(3000, 3));
    line.StartBoth(true, false);
    auto run = line.Run(60 * 60 * 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNoResponse);
    EXPECT_EQ(line.b.exitCode(), exit_code::kNoResponse);
    EXPECT_THAT(line.a.errorLog(), ::testing::HasSubstr("Remote not responding!"));
    // Five receive time-outs of about 22 s, each sending END again.
    EXPECT_LT(run.elapsedMs, 3 * 60 * 1000);
    EXPECT_GE(line.statsAToB().framesLost, 5u);
}

}  // namespace
}  // namespace zv::test
