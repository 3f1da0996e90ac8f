// The transfer driver against the fake host: the walk through every state,
// the result, the guards and the cancel sequence.

#include "host/driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/window.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "zarvane/driver_states.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Neither side queues a file, so the result is the code for nothing moved, 4, and the host status
// stays at running. Announce is checked by hand before the run because statesSeen begins with
// Handshake.
TEST(Driver, TwoEnginesWithoutFilesWalkEveryStateAndEndWithFour) {
    TwoEngineLine line;
    line.StartBoth();
    EXPECT_EQ(line.a.host.hostStatus(), kHostStatusRunning);
    EXPECT_EQ(line.a.host.driverState(), static_cast<int>(DriverState::Announce));
    auto run = line.Run();
    ASSERT_TRUE(run.finished);
    for (Engine* e : {&line.a, &line.b}) {
        // Once finished, the driver is back where a new transfer starts.
        EXPECT_THAT(e->statesSeen, ElementsAre(DriverState::Handshake, DriverState::BatchStart, DriverState::Sending,
                                               DriverState::BatchEnd, DriverState::SignOff, DriverState::Finished,
                                               DriverState::Announce));
        EXPECT_EQ(e->host.transferDoneCalls, 1);
        EXPECT_EQ(e->exitCode(), exit_code::kNothingMoved);
        EXPECT_EQ(e->host.hostStatus(), kHostStatusRunning);
        EXPECT_EQ(e->lastMessage(), "Zarvane finished! (t:0 r:0)  Exit code = 4");
        EXPECT_FALSE(HasStatusWindow(e->module));
    }
}

// Each run is reduced to a tuple of bytes, messages, codes and states, and the two must be equal.
// make_tuple copies the buffers, so clearing them for the second run leaves the first result
// intact. transferDoneCalls is not cleared, hence the 2 at the end.
TEST(Driver, ASecondTransferInTheSameLoadBehavesLikeTheFirst) {
    TwoEngineLine line;
    auto run = [&] {
        for (Engine* e : {&line.a, &line.b}) {
            e->host.fromModule.clear();
            e->host.messages.clear();
        }
        line.StartBoth();
        auto result = line.Run();
        return std::make_tuple(result.finished, line.a.host.fromModule, line.b.host.fromModule,
                               line.a.host.messages, line.a.exitCode(), line.a.host.hostStatus(),
                               line.a.statesSeen);
    };
    auto first = run();
    // What a finished transfer leaves behind must not reach the next one.
    line.a.module.driver.FilesSent = 7;
    line.a.module.link.CarrierLostLatch = true;
    line.a.module.link.BufferWarningGiven = true;
    line.a.module.batchEnd.BatchEndReceived = true;
    // A FilesSent still at 7 would turn t:0 into t:7 in the closing message, and a latch still set
    // would report a lost carrier without asking the host.
    auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_EQ(line.a.host.transferDoneCalls, 2);
}

TEST(Driver, AnnounceBannerNamesTheVersion) {
    ModuleHarness h;
    h.Start();
    h.Slice();
    std::string sent(h.host.fromModule.begin(), h.host.fromModule.end());
    EXPECT_EQ(sent.rfind("\r\nDLP Zarvane 1.15\xE1\x42\x34\r\n", 0), 0u);
    // The three reserved lines follow, each ended by CR LF.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 5);
}

TEST(Driver, ReceiveOnlyNeverBlocksUploadsAndReportsNoFilesSent) {
    TwoEngineLine line;
    line.a.SetSetting("BlockUpload", "1");
    line.a.host.SetUploadNames({"A.ZIP"});
    line.StartBoth(false, false);
    EXPECT_EQ(line.a.module.options().BlockUpload, 0);
    // Stop at BatchEnd to read the controls, because the status window is gone once the transfer
    // has finished.
    line.RunUntil([&] { return line.a.host.driverState() == static_cast<int>(DriverState::BatchEnd); });
    EXPECT_EQ(line.a.control(115), "OutGoing Files");   // no outgoing summary: the caption stays
    EXPECT_EQ(line.a.control(117), "0 files transmitted. ");
}

TEST(Driver, OneFileSentIsSingularAndACleanEndSetsHostStatusClean) {
    TwoEngineLine line;
    line.StartBoth();
    // Counted by hand, as no real file crosses the line. It has to come after StartBoth, since a
    // start forgets the count of the transfer before.
    line.a.module.driver.FilesSent = 1;
    line.RunUntil([&] { return line.a.host.driverState() == static_cast<int>(DriverState::BatchEnd); });
    EXPECT_EQ(line.a.control(117), "1 file transmitted. ");
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    EXPECT_EQ(line.a.host.hostStatus(), kHostStatusClean);
    EXPECT_EQ(line.a.lastMessage(), "Zarvane finished! (t:1 r:0)  Exit code = 0");
}

// The received file still counts in the message, but the lost carrier decides the code, 10, and
// keeps the host status from becoming clean.
TEST(Driver, CarrierLossIsTestedOnceMoreAtTheEnd) {
    ModuleHarness h;
    h.Start();
    h.module.driver.FilesReceived = 1;
    h.host.carrierTimeout = true;
    h.RunToEnd();
    EXPECT_EQ(h.lastMessage(), "Zarvane finished! (t:0 r:1)  Exit code = 10");
    EXPECT_EQ(h.host.hostStatus(), kHostStatusRunning);
}

TEST(Driver, StartEnteredWhileAStartRunsReturnsZeroAndChangesNothing) {
    ModuleHarness h;
    int nested = -1;
    // The hook calls Start from inside a service that the outer Start uses. nested stays -1 until
    // the inner call returns, so an inner start that got as far as GetPortState would recurse
    // without end instead of giving 0.
    h.host.onService = [&](ServiceSlot slot) {
        if (slot == ServiceSlot::GetPortState && nested == -1) nested = h.Start();
    };
    EXPECT_EQ(h.Start(), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(h.module.driver.FileBufferSize, kDefaultFileBufferSize);
}

TEST(Driver, SliceEnteredWhileASliceRunsReturnsAtOnce) {
    ModuleHarness h;
    h.Start();
    int nested = -1;
    size_t bytesBefore = 0;
    // The inner slice comes while the outer one is writing the banner. It answers 1, as an
    // ordinary slice does, but must neither add bytes nor move the state on; the step to Handshake
    // belongs to the outer slice.
    h.host.onService = [&](ServiceSlot slot) {
        if (slot == ServiceSlot::WriteBytes && nested == -1) {
            bytesBefore = h.host.fromModule.size();
            nested = h.Slice();
            EXPECT_EQ(h.host.fromModule.size(), bytesBefore);
            EXPECT_EQ(h.host.driverState(), static_cast<int>(DriverState::Announce));
        }
    };
    h.Slice();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(h.host.driverState(), static_cast<int>(DriverState::Handshake));
    EXPECT_EQ(h.host.view().XferBusy(), 0);
}

// The cancel needs both an abort request of 1 and a CancelCount of 4. Handling it moves the
// request from 1 to 2, and that slice sends eight bytes: two ESC, then six CAN.
TEST(Driver, LocalCancelSendsTwoEscThenSixCanOnce) {
    ModuleHarness h;
    h.Start();
    h.Slice();   // the banner
    size_t before = h.host.fromModule.size();
    h.host.SetAbortRequest(1);
    h.module.driver.CancelCount = 4;
    h.Slice();
    ASSERT_EQ(h.host.flushMarks.size(), 1u);
    EXPECT_EQ(h.host.flushMarks[0], before);   // the queue is emptied before the ESCs
    std::vector<uint8_t> cancel(h.host.fromModule.begin() + static_cast<long>(before),
                                h.host.fromModule.begin() + static_cast<long>(before) + 8);
    EXPECT_THAT(cancel, ElementsAre(0x1B, 0x1B, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18));
    EXPECT_EQ(h.host.abortRequest(), 2);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kLocalCancel);
    // Once: the ESC pair never comes again; only the sign-off's six CAN do.
    h.RunToEnd();
    EXPECT_EQ(h.host.flushMarks.size(), 1u);
    std::string sent(h.host.fromModule.begin() + static_cast<long>(before), h.host.fromModule.end());
    // Starting at offset 2 skips the cancel's own ESC pair at offsets 0 and 1.
    EXPECT_EQ(sent.find("\x1B\x1B", 2), std::string::npos);
    // Offset 8 is just past the first cancel. find gives the earliest match, so a result of size -
    // 6 means the next run of six CAN is also the very end of the output.
    EXPECT_EQ(sent.find(std::string(6, '\x18'), 8), sent.size() - 6);
    // No file moved, but a cancel stays a cancel.
    EXPECT_EQ(h.lastMessage(), "Zarvane finished! (t:0 r:0)  Exit code = 1");
}

TEST(Driver, AbortRequestWithoutCancelCountFourDoesNothing) {
    ModuleHarness h;
    h.Start();
    h.host.SetAbortRequest(1);
    h.module.driver.CancelCount = 3;
    h.Slice();
    EXPECT_TRUE(h.host.flushMarks.empty());
    EXPECT_EQ(h.host.abortRequest(), 1);
}

// Flow control is released according to the code raised, not the code kept: raising 5 over 10
// leaves 10 but still clears CtsHandshake, while raising 10 over 0 changes the code and releases
// nothing. Each row gets a fresh module, because a cleared CtsHandshake would carry over into the
// next.
TEST(RaiseExitCode, KeepsTheLargerCodeAndReleasesFlowControlForItsCodes) {
    struct Case {
        int16_t before, raised, after;
        bool releasesCts;
    };
    const Case cases[] = {
        {5, 2, 5, false}, {10, 5, 10, true}, {0, 13, 13, true}, {0, 1, 1, true},
        {0, 11, 11, true}, {0, 10, 10, false}, {4, 2, 4, false},
    };
    for (const Case& c : cases) {
        ModuleHarness h;
        h.Start();
        h.module.driver.ExitCode = c.before;
        h.host.escapeCodes.clear();
        RaiseExitCode(h.module, c.raised);
        EXPECT_EQ(h.module.driver.ExitCode, c.after) << c.before << " raised by " << c.raised;
        EXPECT_EQ(h.module.options().CtsHandshake == 0, c.releasesCts) << c.raised;
        // Without XON/XOFF in use, applying flow releases any XOFF.
        EXPECT_EQ(!h.host.escapeCodes.empty(), c.releasesCts) << c.raised;
    }
}

// The answer given in the box is passed back as the return value. A missing resource gives 0 and
// opens no box, so the count of shown boxes stays at 1.
TEST(ShowMessageResource, ShowsCaptionAndTextOrReturnsZeroWhenMissing) {
    ModuleHarness h;
    plat::SetHeadlessMessageBoxAnswer(plat::IDCANCEL);
    EXPECT_EQ(ShowMessageResource(h.module, 406, plat::MB_TASKMODAL | plat::MB_ICONINFORMATION), plat::IDCANCEL);
    ASSERT_EQ(plat::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(plat::ShownMessageBoxes()[0].caption, "DEBUG");
    EXPECT_EQ(plat::ShownMessageBoxes()[0].text, "Transfer Complete");
    EXPECT_EQ(plat::ShownMessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(ShowMessageResource(h.module, 999, 0), 0);
    EXPECT_EQ(plat::ShownMessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace zv::test
