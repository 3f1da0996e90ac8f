// The serial link over the fake host: staging, partial writes and the
// warning, carrier and CTS, the status line, and the bounds on waiting.

#include "link/serial_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/module_harness.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;

// Starts a module and then empties the host's records, so that a test sees just its own traffic.
// The service hook is set after the start for the same reason, and it moves the clock by 1 ms a
// call so that timed waits make progress. A test that installs its own hook replaces both the
// ticking and the count of writes, and must do again whichever it needs.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.host.fromModule.clear();
        h.host.messages.clear();
        // Count the writes the host sees.
        h.host.onService = [this](ServiceSlot slot) {
            h.clock.Advance(1);
            if (slot == ServiceSlot::WriteBytes) ++writes;
        };
    }
    // Up to 256 bytes the values are all different, so a lost, doubled or swapped byte shows in a
    // comparison.
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
        return bytes;
    }

    ModuleHarness h;
    int writes = 0;
};

TEST_F(SerialLinkTest, StagingWritesWholeBlocksOf95) {
    for (uint8_t b : Bytes(95)) StagePut(h.module, b);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(h.host.fromModule, Bytes(95));
    EXPECT_EQ(h.module.link.txCount, 0);
    // With nothing staged a flush makes no host call, so the count stays at 1. The two bytes after
    // it do need the flush, and 95 + 2 gives 97.
    StageFlush(h.module);
    EXPECT_EQ(writes, 1);
    StagePut(h.module, 1);
    StagePut(h.module, 2);
    StageFlush(h.module);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(h.host.fromModule.size(), 97u);
}

TEST_F(SerialLinkTest, StageGetReadsInBlocksAndStopsWhenNothingIsThere) {
    for (uint8_t b : Bytes(100)) h.host.toModule.push_back(b);
    std::vector<uint8_t> got;
    while (auto b = StageGet(h.module)) got.push_back(*b);
    EXPECT_EQ(got, Bytes(100));
    EXPECT_FALSE(StageGet(h.module).has_value());
}

// The port takes 60 of the 100 bytes, which leaves 40; the message gives the rest first and then
// what was taken, "40 60".
TEST_F(SerialLinkTest, APartialWriteWarnsOnceAndTheRestFollowsAfterOk) {
    h.host.writeLimit = 60;
    h.host.onService = [this](ServiceSlot slot) {
        h.clock.Advance(1);
        if (slot == ServiceSlot::WriteBytes && ++writes == 2) h.host.writeLimit = -1;
    };
    auto data = Bytes(100);
    ComWriteStr(h.module, data.data(), data.size());
    EXPECT_EQ(h.host.fromModule, data);
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0], "Warning: COM buffer too small!  Please configure a larger buffer! 40 60");
    ASSERT_EQ(plat::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(plat::ShownMessageBoxes()[0].style, plat::MB_TASKMODAL | plat::MB_ICONSTOP | plat::MB_OKCANCEL);
    EXPECT_EQ(plat::ShownMessageBoxes()[0].caption, "ERROR");

    // A second partial write in the same transfer retries without a word.
    writes = 0;
    h.host.writeLimit = 30;
    h.host.negativeWrites = true;   // a negative answer still counts its bytes
    h.host.fromModule.clear();
    ComWriteStr(h.module, data.data(), data.size());
    EXPECT_EQ(h.host.fromModule, data);
    EXPECT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(plat::ShownMessageBoxes().size(), 1u);
}

// The 40 bytes left over are dropped. The writer only asks for the cancel: CancelCount 4 with an
// abort request of 1 is the pair on which the driver's next slice sends the ESC and CAN bytes.
TEST_F(SerialLinkTest, CancelAtTheWarningRequestsTheCancelAndDropsTheRest) {
    h.host.writeLimit = 60;
    plat::SetHeadlessMessageBoxAnswer(plat::IDCANCEL);
    auto data = Bytes(100);
    ComWriteStr(h.module, data.data(), data.size());
    EXPECT_EQ(h.host.fromModule.size(), 60u);
    EXPECT_EQ(h.module.driver.CancelCount, 4);
    EXPECT_EQ(h.host.abortRequest(), 1);
}

TEST_F(SerialLinkTest, APortThatTakesNothingEndsTheWaitAsALostLine) {
    h.host.writeLimit = 0;
    // Each service call costs 100 ms here, so the stall limit is reached after a bounded number of
    // retries.
    h.host.onService = [this](ServiceSlot) { h.clock.Advance(100); };
    uint8_t byte = 'x';
    ComWriteStr(h.module, &byte, 1);
    EXPECT_GE(h.clock.Elapsed(), kStallSeconds * 1000);
    EXPECT_LT(h.clock.Elapsed(), (kStallSeconds + 5) * 1000);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kCarrierLost);
    EXPECT_EQ(ComCarrierLost(h.module), 1);
    // Later writes to the dead line return at once.
    int64_t before = h.clock.Elapsed();
    ComWriteStr(h.module, &byte, 1);
    // Under 1000 ms means fewer than ten service calls, so the full stall is not waited out again.
    EXPECT_LT(h.clock.Elapsed() - before, 1000);
}

TEST_F(SerialLinkTest, DrainWaitsForAnEmptyQueueButNotForever) {
    h.host.outQueue = 3;
    h.host.onService = [this](ServiceSlot slot) {
        h.clock.Advance(10);
        if (slot == ServiceSlot::GetStatus && h.host.outQueue > 0) --h.host.outQueue;
    };
    ComDrain(h.module, 0);
    EXPECT_EQ(h.host.outQueue, 0);

    // Now the queue never shrinks. The drain gives up by itself and, unlike a stalled write,
    // leaves the exit code at 0.
    h.host.outQueue = 7;
    h.host.onService = [this](ServiceSlot) { h.clock.Advance(100); };
    ComDrain(h.module, 0);
    EXPECT_EQ(h.host.outQueue, 7);
    EXPECT_EQ(h.module.driver.ExitCode, 0);
}

// While received bytes wait, the answer is 0 and the latch stays open, so the question is asked
// again once they have been read.
TEST_F(SerialLinkTest, CarrierIsNotJudgedWhileReceivedBytesWait) {
    h.host.carrierTimeout = true;
    h.host.toModule.push_back('x');
    EXPECT_EQ(ComCarrierLost(h.module), 0);
    EXPECT_FALSE(h.module.link.CarrierLostLatch);
    h.host.toModule.clear();
    UseGeneralLine(h.module);
    EXPECT_EQ(ComCarrierLost(h.module), 1);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kCarrierLost);
    // Latched: no more questions to the host, and the message came once.
    h.host.carrierTimeout = false;
    int calls = h.host.statusCalls;
    EXPECT_EQ(ComCarrierLost(h.module), 1);
    EXPECT_EQ(h.host.statusCalls, calls);
}

// Sending is held back only when the host reports a CTS hold and CtsHandshake is on. This is why
// clearing CtsHandshake, as some exit codes do, lets the last bytes out on a held line.
TEST_F(SerialLinkTest, CtsMattersOnlyWithCtsHandshake) {
    h.host.comFlags = kHeldByCts;
    EXPECT_EQ(ComCtsReady(h.module), 0);
    h.module.options().CtsHandshake = 0;
    EXPECT_EQ(ComCtsReady(h.module), 1);
    h.host.comFlags = 0;
    h.module.options().CtsHandshake = 1;
    EXPECT_EQ(ComCtsReady(h.module), 1);
}

TEST_F(SerialLinkTest, StatusLineShowsFlagsQueuesAndCode) {
    h.host.comFlags = 0x05;
    h.host.outQueue = 12;
    h.host.toModule.assign(3, 'x');
    h.module.options().ErrorLogFile = h.dir / "error.log";
    UseGeneralLine(h.module);
    // Without Debug a flow-control event only logs the line.
    ComStatus(h.module, 1101);
    EXPECT_EQ(h.module.output.ProgressLine, "");
    EXPECT_NE(ReadFile(h.dir / "error.log").find("ComStatus: f=C.R...."), std::string::npos);
    h.module.options().Debug = 1;
    ComStatus(h.module, 1101);
    // 0x05 has bits 0 and 2 set, which show as the first and third flag letters, with dots for the
    // others. The 12 queued bytes, the 3 waiting ones and the id 1101 are padded with zeros to
    // fixed widths.
    EXPECT_EQ(h.module.output.ProgressLine, "ComStatus: f=C.R.... t=0012 r=0003+0000 i=01101 c=0 ");
}

// After a remote cancel the poll empties the output queue and sends just the two ESC, without the
// six CAN of a local cancel.
TEST_F(SerialLinkTest, IdlePollRaisesRtsAndRepeatsTheCancelAfterARemoteCancel) {
    h.host.escapeCodes.clear();
    IdlePoll(h.module, 9000);
    EXPECT_THAT(h.host.escapeCodes, ElementsAre(kEscapeRaiseRts));
    h.module.driver.ExitCode = exit_code::kRemoteCancel;
    IdlePoll(h.module, 9000);
    EXPECT_EQ(h.host.flushMarks.size(), 1u);
    EXPECT_THAT(h.host.fromModule, ElementsAre(0x1B, 0x1B));
}

}  // namespace
}  // namespace zv::test
