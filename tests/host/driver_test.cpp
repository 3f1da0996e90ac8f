// The transfer driver against the fake host: the walk through every state,
// the result, the guards and the cancel sequence.

#include "host/driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/window.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string ControlText(Module& m, int id) { return plat::GetWindowText(plat::GetDlgItem(m.status.window, id)); }

TEST(Driver, WalksEveryStateToFinishedAndTellsTheHostOnce) {
    ModuleHarness h;
    ASSERT_EQ(h.Start(), 1);
    EXPECT_EQ(h.host.hostStatus(), 3);
    EXPECT_EQ(h.host.driverState(), 0);

    std::vector<int> states;
    for (int i = 0; i < 7; ++i) {
        h.Slice();
        states.push_back(h.host.driverState());
    }
    EXPECT_THAT(states, ElementsAre(1, 2, 3, 4, 5, 6, 0));
    EXPECT_EQ(h.host.transferDoneCalls, 1);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kNothingMoved);
    EXPECT_EQ(h.host.hostStatus(), 3);
    ASSERT_FALSE(h.host.messages.empty());
    EXPECT_EQ(h.host.messages.back(), "Zarvane finished! (t:0 r:0)  Exit code = 4");
    EXPECT_FALSE(HasStatusWindow(h.module));
}

TEST(Driver, ASecondTransferInTheSameLoadBehavesLikeTheFirst) {
    ModuleHarness h;
    auto run = [&] {
        h.host.fromModule.clear();
        h.host.messages.clear();
        EXPECT_EQ(h.Start(true), 1);
        int slices = h.RunToEnd();
        return std::make_tuple(slices, h.host.fromModule, h.host.messages, h.module.driver.ExitCode,
                               h.host.hostStatus());
    };
    auto first = run();
    h.module.driver.FilesSent = 7;   // left over from the first, as a real run would
    h.module.link.CarrierLostLatch = true;
    h.module.link.BufferWarningGiven = true;
    auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_EQ(h.host.transferDoneCalls, 2);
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
    ModuleHarness h;
    plat::WritePrivateProfileString("Settings", "BlockUpload", "1", h.iniPath());
    h.host.SetUploadNames({"A.ZIP"});
    h.Start(false);
    EXPECT_EQ(h.module.options().BlockUpload, 0);
    EXPECT_EQ(ControlText(h.module, 115), "");   // no outgoing summary
    for (int i = 0; i < 4; ++i) h.Slice();       // Announce, Handshake, BatchStart, Sending
    EXPECT_EQ(h.host.driverState(), static_cast<int>(DriverState::BatchEnd));
    EXPECT_EQ(ControlText(h.module, 117), "0 files transmitted. ");
}

TEST(Driver, OneFileSentIsSingularAndACleanEndSetsHostStatusTwo) {
    ModuleHarness h;
    h.Start(true);
    h.module.driver.FilesSent = 1;
    for (int i = 0; i < 4; ++i) h.Slice();
    EXPECT_EQ(ControlText(h.module, 117), "1 file transmitted. ");
    h.RunToEnd();
    EXPECT_EQ(h.module.driver.ExitCode, 0);
    EXPECT_EQ(h.host.hostStatus(), 2);
    EXPECT_EQ(h.host.messages.back(), "Zarvane finished! (t:1 r:0)  Exit code = 0");
}

TEST(Driver, CarrierLossIsTestedOnceMoreAtTheEnd) {
    ModuleHarness h;
    h.Start();
    h.module.driver.FilesReceived = 1;
    h.host.carrierTimeout = true;
    h.RunToEnd();
    EXPECT_EQ(h.host.messages.back(), "Zarvane finished! (t:0 r:1)  Exit code = 10");
    EXPECT_EQ(h.host.hostStatus(), 3);
}

TEST(Driver, StartEnteredWhileAStartRunsReturnsZeroAndChangesNothing) {
    ModuleHarness h;
    int nested = -1;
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
    h.host.onService = [&](ServiceSlot slot) {
        if (slot == ServiceSlot::WriteBytes && nested == -1) {
            bytesBefore = h.host.fromModule.size();
            nested = h.Slice();
            EXPECT_EQ(h.host.fromModule.size(), bytesBefore);
            EXPECT_EQ(h.host.driverState(), 0);
        }
    };
    h.Slice();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(h.host.driverState(), 1);
    EXPECT_EQ(h.host.view().XferBusy(), 0);
}

TEST(Driver, LocalCancelSendsTwoEscThenSixCanOnce) {
    ModuleHarness h;
    h.Start();
    h.Slice();   // the banner
    size_t before = h.host.fromModule.size();
    h.host.SetAbortRequest(1);
    h.module.driver.CancelCount = 4;
    h.Slice();
    h.Slice();
    ASSERT_EQ(h.host.flushMarks.size(), 1u);
    EXPECT_EQ(h.host.flushMarks[0], before);   // the queue is emptied before the ESCs
    std::vector<uint8_t> tail(h.host.fromModule.begin() + static_cast<long>(before), h.host.fromModule.end());
    EXPECT_THAT(tail, ElementsAre(0x1B, 0x1B, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18));
    EXPECT_EQ(h.host.abortRequest(), 2);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kLocalCancel);
    h.RunToEnd();
    EXPECT_EQ(h.host.messages.back(), "Zarvane finished! (t:0 r:0)  Exit code = 4");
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
