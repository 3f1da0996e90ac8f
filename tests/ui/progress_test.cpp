// Progress figures of the status window: time left per direction, the batch
// line, and the image viewer feed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/module_harness.h"
#include "platform/window.h"
#include "ui/output.h"
#include "ui/percent_bar.h"
#include "ui/status_window.h"

namespace zv::test {
namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateStatusWindow(h.module);
        h.host.onService = nullptr;
    }
    ModuleHarness h;
};

TEST_F(ProgressTest, TimeLeftPerDirection) {
    UseTransmitLine(h.module);
    ShowFileProgress(h.module, 200, 400, 4);
    EXPECT_EQ(h.control(123), " 50 seconds");
    ShowFileProgress(h.module, 0, 0, 1000);   // nothing to wait for
    EXPECT_EQ(h.control(123), "");
    UseReceiveLine(h.module);
    h.module.options().LinkRate = 9600;     // no rate yet: 9600 / 11 = 872 cps
    ShowFileProgress(h.module, 0, 872 * 10, 0);
    EXPECT_EQ(h.control(121), " 10 seconds");
    h.module.options().LinkRate = 10;       // no rate at all: nothing changes
    ShowFileProgress(h.module, 0, 872 * 90, 0);
    EXPECT_EQ(h.control(121), " 10 seconds");
}

// Blocks come far faster than anyone reads: the figures are drawn again
// only every tenth of a second or so, but the last state always.
TEST_F(ProgressTest, FiguresAreRedrawnAtAPaceButTheLastStateAlways) {
    UseTransmitLine(h.module);
    ShowFileProgress(h.module, 200, 400, 4);
    EXPECT_EQ(h.control(123), " 50 seconds");
    ShowFileProgress(h.module, 300, 400, 4);
    EXPECT_EQ(h.control(123), " 50 seconds") << "drawn again at once";
    h.clock.Advance(120);
    ShowFileProgress(h.module, 300, 400, 4);
    EXPECT_EQ(h.control(123), " 25 seconds");
    ShowFileProgress(h.module, 400, 400, 4);
    EXPECT_EQ(h.control(123), "") << "the end of the file is not drawn";
}

TEST_F(ProgressTest, TheBatchBarIsTheBatchLinesTotalWithTheSlowerDirectionsTimeLeft) {
    BatchCounters& c = h.module.counters;
    h.module.outgoing.OutgoingBytes = 30000;
    h.module.handshake.RemoteByteCount = 40000;
    c.TxStartTick = TicksNow();
    c.RxStartTick = c.TxStartTick + 5;
    c.TxCps = 1000;   // 30 s left
    c.RxCps = 1000;   // 40 s left
    h.clock.Advance(10 * 182 * 55 / 10);
    ShowBatchProgress(h.module);
    EXPECT_EQ(h.control(125), " 40 seconds remaining");
    EXPECT_THAT(h.control(119), ::testing::StartsWith("Total 0 bytes (of 70000) in 10 seconds, thruput 0 cps."));
    // Both directions under way, the incoming one further along: the bar
    // shows the two together (22000 of 70000, halved to 42 of 136: 30 %),
    // as the line above it does, not the incoming direction's 50 %.
    c.TxFilePosition = 2000;
    c.RxFilePosition = 20000;
    h.clock.Advance(200);
    ShowBatchProgress(h.module);
    EXPECT_THAT(h.control(119), ::testing::StartsWith("Total 22000 bytes (of 70000)"));
    plat::HWND bar = plat::GetDlgItem(h.module.status.window, 124);
    const auto range = plat::SendMessage(bar, kPercentGetRange, 0, 0);
    const auto position = plat::SendMessage(bar, kPercentGetPosition, 0, 0);
    EXPECT_EQ(range, 136);
    EXPECT_EQ(position, 42);
    EXPECT_EQ(h.control(125), " 28 seconds remaining") << "transmit: 28000 bytes at 1000 cps, the slower now";
    int32_t start = c.BatchStartTick;
    EXPECT_EQ(start, c.TxStartTick);
    c.RxStartTick = 1;   // a later file never moves the batch start
    ShowBatchProgress(h.module);
    EXPECT_EQ(c.BatchStartTick, start);
}

TEST_F(ProgressTest, AGifIsFedToTheViewerInOrderOnly) {
    h.host.SetViewGif(true);
    const uint8_t block[4] = {'G', 'I', 'F', '8'};
    GifPreviewFeed(h.module, "/dl/pic.gif", 0, 4, block);
    EXPECT_EQ(h.host.viewerStarts, 1);
    EXPECT_EQ(h.host.viewerFileName(), "PIC.GIF");
    GifPreviewFeed(h.module, "/dl/pic.gif", 8, 4, block);   // out of order: not fed
    GifPreviewFeed(h.module, "/dl/pic.gif", 4, 4, block);
    GifPreviewFeed(h.module, "/dl/pic.gif", 0, 4, block);   // a resent first block: not again
    EXPECT_EQ(h.host.viewerBytes.size(), 8u);
}

}  // namespace
}  // namespace zv::test
