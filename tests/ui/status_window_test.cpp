// The status window and its progress bars, drawn by the headless renderer,
// during real two-engine transfers.

#include "ui/status_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/controls.h"
#include "platform/headless_screen.h"
#include "platform/paint.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"
#include "ui/output.h"
#include "ui/percent_bar.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace status = status_control;

uint16_t BarPosition(Engine& e, int id) {
    return static_cast<uint16_t>(plat::SendMessage(plat::GetDlgItem(e.module.status.window, id), kPercentGetPosition, 0, 0));
}

TEST(StatusWindow, ShowsBothDirectionsWhileABidirectionalTransferRuns) {
    LineOptions o;
    o.bitsPerSecond = 19200;
    TwoEngineLine line(o);
    line.a.Offer("OUT.BIN", RandomBytes(60000, 111));
    line.b.Offer("IN.BIN", RandomBytes(50000, 112));
    line.StartBoth();
    line.RunUntil([&] { return line.a.counters().TxFilePosition > 20000 && line.a.counters().RxFilePosition > 20000; });
    Engine& a = line.a;
    EXPECT_EQ(a.control(status::kRemoteVersion), "1.15\u00dfB4");
    EXPECT_EQ(a.control(status::kAckWindow), "8");
    EXPECT_EQ(a.control(status::kBlockSize), "1024");
    EXPECT_EQ(a.control(status::kResume), "OFF");
    EXPECT_EQ(a.control(status::kOutgoingTotals), "1 OutGoing File, 60000 bytes");
    EXPECT_EQ(a.control(status::kIncomingTotals), "1 InComing File, 50000 bytes");
    // Between two Zarvanes the real name goes with the file, and is shown.
    EXPECT_EQ(a.control(status::kOutgoingFile), "OUT.BIN (59 blocks, 60000 bytes)");
    EXPECT_EQ(a.control(status::kIncomingFile), a.downDir() + "/IN.BIN (49 blocks, 50000 bytes)");
    EXPECT_THAT(a.control(status::kOutgoingProgress), StartsWith("Block "));
    EXPECT_THAT(a.control(status::kIncomingProgress), StartsWith("Block "));
    EXPECT_THAT(a.control(status::kBatchLine), StartsWith("Total "));
    EXPECT_THAT(a.control(status::kBatchLine), HasSubstr("(of 110000)"));
    EXPECT_GT(BarPosition(a, status::kOutgoingBar), 0);
    EXPECT_GT(BarPosition(a, status::kIncomingBar), 0);
    EXPECT_GT(BarPosition(a, status::kBatchBar), 0);
    EXPECT_THAT(a.control(status::kBatchTimeLeft), HasSubstr(" remaining"));

    plat::HeadlessScreen screen(a.module.status.window);
    screen.RenderAll();
    std::string text = screen.ScreenText();
    if (std::getenv("ZV_REPORT")) std::printf("%s\n", text.c_str());
    EXPECT_THAT(text, HasSubstr("ACK Window:8"));
    EXPECT_THAT(text, HasSubstr("+- 1 InComing File, 50000 bytes -"));
    EXPECT_THAT(text, HasSubstr("[ Cancel ]     [ Chat ]"));
    EXPECT_THAT(text, HasSubstr("remaining"));

    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_FALSE(HasStatusWindow(a.module));
}

// The remote's batch is known from its READY: the box shows it before any
// HEADER, so a lost first HEADER cannot hide how many files were announced.
TEST(StatusWindow, TheIncomingBatchShowsFromTheHandshakeOn) {
    TwoEngineLine line;
    line.a.Offer("ONE.BIN", RandomBytes(3000, 115));
    line.a.Offer("TWO.BIN", RandomBytes(2000, 116));
    line.StartBoth(true, false);
    line.RunUntil([&] { return line.b.module.handshake.RemoteFileCount != 0; });
    EXPECT_EQ(line.b.module.receive.lastHeaderNumber, 0);
    EXPECT_EQ(line.b.control(status::kIncomingTotals), "2 InComing Files, 5000 bytes");
    ASSERT_TRUE(line.Run().finished);
}

// A received file is named by its path as it is on disk: in its own case on
// the incoming line and in the error log, and whole in the transfer log,
// however long; a log entry cut to its limit still ends its line.
TEST(StatusWindow, AReceivedFileIsNamedByItsPathOnDisk) {
    TwoEngineLine line;
    Engine& b = line.b;
    const std::string inbox = b.dir / ("In Box/" + std::string(150, 'L') + "/" + std::string(150, 'M'));
    std::filesystem::create_directories(inbox);
    b.host.SetDownloadPath(inbox);
    b.KeepErrorLog();
    b.SetSetting("StatusLogFile", b.dir / "transfer.log");
    line.a.Offer("REPORT.TXT", RandomBytes(20000, 117));
    line.StartBoth(true, false);
    const std::string path = inbox + "/REPORT.TXT";
    line.RunUntil([&] { return b.module.receive.RxFile.isOpen(); });
    // Too long for the line: its middle goes, its start, its name and its
    // counts stay.
    const std::string shown = b.control(status::kIncomingFile);
    EXPECT_LE(shown.size(), kStatusTextMax);
    EXPECT_THAT(shown, ::testing::StartsWith(b.dir / "In Box/LLL"));
    EXPECT_THAT(shown, HasSubstr("..."));
    EXPECT_THAT(shown, ::testing::EndsWith("MMM/REPORT.TXT (20 blocks, 20000 bytes)"));
    ASSERT_TRUE(line.Run().finished);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_THAT(b.errorLog(), HasSubstr("Receiving file: " + path + " (20 blocks, 20000 bytes)\r\n"));
    EXPECT_THAT(ReadFile(b.dir / "transfer.log"), ::testing::EndsWith(" " + path + " 0\r\n"));
    // The transfer log's echo is longer than an error-log entry may be.
    EXPECT_TRUE(std::regex_search(b.errorLog(), std::regex("Log [^\r]*\r\n[0-9-]{8} [0-9:]{8} Directories: ")))
        << b.errorLog();
}

TEST(StatusWindow, CancelOnOneSideEndsWithOneThereAndTwoOnTheOther) {
    // Whether a file had moved before the cancel or not: a cancel is a
    // cancel, not "nothing moved".
    for (bool fileFirst : {true, false}) {
        SCOPED_TRACE(fileFirst ? "a file moved first" : "no file moved");
        TwoEngineLine line;
        if (fileFirst) line.a.Offer("SMALL.BIN", RandomBytes(3000, 114));
        line.a.Offer("LONG.BIN", RandomBytes(500000, 113));
        line.StartBoth();
        line.RunUntil([&] {
            return line.a.module.driver.FilesSent == (fileFirst ? 1 : 0) && line.a.counters().TxFilePosition > 50000;
        });
        plat::HWND cancel = plat::GetDlgItem(line.a.module.status.window, 301);
        plat::ClickButton(cancel);
        EXPECT_EQ(line.a.module.driver.CancelCount, 4);
        EXPECT_EQ(line.a.host.abortRequest(), 1);
        plat::ClickButton(cancel);
        EXPECT_EQ(line.a.module.driver.CancelCount, 5);
        line.a.module.driver.CancelCount = 4;   // the driver acts on exactly four
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), exit_code::kLocalCancel);
        EXPECT_EQ(line.b.exitCode(), exit_code::kRemoteCancel);
    }
}

class PercentBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance = plat::CreateModuleInstance("/tmp/zarvane.dlp");
        // Another module of the process may hold the class already; either
        // way it exists now.
        RegisterPercentClass(instance);
        parent = plat::CreateWindow("Static", "", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, 88, 24, nullptr, 0,
                                    instance);
        bar = plat::CreateWindow(kPercentClass, "", plat::WS_CHILD | plat::WS_VISIBLE, 0, 0, 80, 8, parent, 120,
                                 instance);
    }
    void TearDown() override {
        plat::DestroyWindow(parent);
        UnregisterPercentClass(instance);
        plat::DestroyModuleInstance(instance);
    }
    // The bar's row as text, and which of its cells are drawn inverted.
    std::pair<std::string, std::string> Paint(uint16_t range, uint16_t position) {
        plat::SendMessage(bar, kPercentSetRange, range, 0);
        plat::SendMessage(bar, kPercentSetPosition, position, 0);
        plat::HeadlessScreen screen(parent, 22, 1);
        screen.RenderAll();
        std::string text;
        std::string inverted;
        for (int x = 0; x < 20; ++x) {
            plat::Cell cell = screen.At(x, 0);
            text += cell.ch < 128 ? static_cast<char>(cell.ch) : '?';
            inverted += cell.bg == plat::GetSysColor(plat::COLOR_WINDOWTEXT) ? '#' : '.';
        }
        return {text, inverted};
    }
    plat::HINSTANCE instance = nullptr;
    plat::HWND parent = nullptr;
    plat::HWND bar = nullptr;
};

TEST_F(PercentBarTest, PaintCases) {
    auto [empty, emptyInverted] = Paint(0, 0);
    EXPECT_EQ(empty, std::string(20, ' '));
    EXPECT_EQ(emptyInverted, std::string(20, '.'));
    auto [half, halfInverted] = Paint(200, 100);
    EXPECT_EQ(half, "         50%        ");
    EXPECT_EQ(halfInverted, std::string(10, '#') + std::string(10, '.'));
    auto [full, fullInverted] = Paint(200, 200);
    EXPECT_EQ(full, "        100%        ");
    EXPECT_EQ(fullInverted, std::string(20, '#'));
    auto [over, overInverted] = Paint(100, 150);
    EXPECT_EQ(over, "        150%        ");
    EXPECT_EQ(overInverted, std::string(20, '#'));   // clipped at the right edge
    auto [tiny, tinyInverted] = Paint(200, 1);
    EXPECT_EQ(tiny, std::string(20, ' '));            // 0 %: no figure
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

TEST(StatusWindowAlone, CloseAndEscapeDoNothingAndDebugSaysTransferComplete) {
    ModuleHarness h;
    h.Start();
    ASSERT_TRUE(HasStatusWindow(h.module));
    plat::SendMessage(h.module.status.window, plat::WM_CLOSE, 0, 0);
    plat::PumpMessages();
    EXPECT_EQ(h.host.abortRequest(), 0);
    EXPECT_TRUE(HasStatusWindow(h.module));
    h.module.options().Debug = 1;
    DestroyStatusWindow(h.module);
    ASSERT_EQ(plat::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(plat::ShownMessageBoxes()[0].caption, "DEBUG");
    EXPECT_EQ(plat::ShownMessageBoxes()[0].text, "Transfer Complete");
    EXPECT_FALSE(HasStatusWindow(h.module));
}

}  // namespace
}  // namespace zv::test
