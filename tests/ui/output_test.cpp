// Message output: which line a report lands on, what the error log receives,
// and that a formatted text is never formatted again.

#include "ui/output.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

// Gives each test a named log file and a status window, the two places where reports end up
// besides the host. The harness clock stands at 12-16-26 12:00:00, so stamps can be compared as
// fixed text.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.module.options().ErrorLogFile = log();
        CreateStatusWindow(h.module);
    }
    std::string log() const { return h.dir / "error.log"; }
    std::string logText() const { return ReadFile(log()); }
    std::string control(int id) { return plat::GetWindowText(plat::GetDlgItem(h.module.status.window, id)); }

    ModuleHarness h;
};

TEST_F(OutputTest, AMessageWithoutContextGoesToTheHostAndIsLoggedWithAStamp) {
    // Without a context there is no status line to write to, so the text goes to the host. The log
    // entry ends in two line ends: the message brings one, and this path adds another, as it does
    // for HostPrint.
    SetOutputContext(h.module, output_context::kNone);
    ReportMessage(h.module, "Carrier Lost!\r\n");
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0], "Carrier Lost!\r\n");
    EXPECT_EQ(logText(), "12-16-26 12:00:00 Carrier Lost!\r\n\r\n");
}

TEST_F(OutputTest, MessagesLandOnTheLineOfTheirContext) {
    struct Case {
        int16_t context;
        int control;
    };
    for (Case c : {Case{output_context::kGeneral, 102}, Case{output_context::kTransmit, 118},
                   Case{output_context::kReceive, 114}, Case{output_context::kChatShown, 102}}) {
        SetOutputContext(h.module, c.context);
        ReportMessage(h.module, "Skipped %s\r\n", "A.ZIP");
        EXPECT_EQ(control(c.control), "Skipped A.ZIP ") << c.context;
        // Refusals of an incoming file go beside its name in every context.
        ReportMessage(h.module, "Not allowed to overwrite existing file\r\n   '%s'\r\n", "B.TXT");
        EXPECT_EQ(control(112), "Not allowed to overwrite existing file    'B.TXT' ") << c.context;
    }
    EXPECT_TRUE(h.host.messages.empty());
}

TEST_F(OutputTest, ProgressPiecesJoinOnTheContextLineAndALoneCarriageReturnChangesNothing) {
    UseReceiveLine(h.module);
    ShowProgress(h.module, "Block %u (%ld bytes) %u cps ", 2, 2048, 960);
    // The second piece is appended to the first, whose closing blank separates them. A caller has
    // to put such blanks into its own text.
    ShowProgress(h.module, "E%u", 3);
    EXPECT_EQ(control(113), "Block 2 (2048 bytes) 960 cps E3");
    // The text is planted in the control behind the module's back, so a redraw caused by the lone
    // "\r" would overwrite it and be seen.
    plat::SetWindowText(plat::GetDlgItem(h.module.status.window, 113), "untouched");
    ShowProgress(h.module, "\r");
    EXPECT_EQ(h.module.output.ProgressLine, "Block 2 (2048 bytes) 960 cps E3");
    EXPECT_EQ(control(113), "untouched");
    // A new context starts a new line.
    UseTransmitLine(h.module);
    ShowProgress(h.module, "Block %u", 9);
    EXPECT_EQ(control(117), "Block 9");
}

TEST_F(OutputTest, ACarriageReturnFirstLogsWithoutStampAndIsDroppedOnScreen) {
    UseReceiveLine(h.module);
    ReportMessage(h.module, "\rCrash recovery at block %u\r\n", 7);
    // The log keeps the leading "\r"; only the screen drops it.
    EXPECT_EQ(logText(), "\rCrash recovery at block 7\r\n");
    EXPECT_EQ(control(114), "Crash recovery at block 7 ");
}

TEST_F(OutputTest, AnAmpersandFirstLogsWithoutStampOrAmpersand) {
    // This entry has no line end, so the next one continues on the same line of the log, with its
    // stamp in the middle.
    WriteErrorLog(h.module, "&(%02x) ", 27);
    EXPECT_EQ(logText(), "(1b) ");
    // The rule belongs to the format: an argument beginning with '&' is kept.
    WriteErrorLog(h.module, "%s\r\n", "&x");
    EXPECT_EQ(logText(), "(1b) 12-16-26 12:00:00 &x\r\n");
}

TEST_F(OutputTest, APercentInAFileNameIsShownAndLoggedUnchangedEverywhere) {
    // Each of these would be taken as a conversion if the finished text went through the formatter
    // again. ReportWarning is the sharpest case, since the name is passed as the text itself, with
    // no format before it.
    const std::string name = "100%d%s%n.txt";
    UseReceiveLine(h.module);
    ReportMessage(h.module, "Receiving %s\r\n", name);
    EXPECT_EQ(control(114), "Receiving 100%d%s%n.txt ");
    ShowProgress(h.module, "%s", name);
    EXPECT_EQ(control(113), name);
    HostPrint(h.module, "Got %s", name);
    EXPECT_EQ(h.host.messages.back(), "Got " + name);
    ReportWarning(h.module, name);
    EXPECT_EQ(control(102), "Warning: " + name);
    EXPECT_EQ(logText(), "12-16-26 12:00:00 Receiving 100%d%s%n.txt\r\n"
                         "12-16-26 12:00:00 Got 100%d%s%n.txt\r\n"
                         "12-16-26 12:00:00 Warning: 100%d%s%n.txt\r\n");
}

TEST_F(OutputTest, ErrorLinesAreNumberedAndCarryTheBlock) {
    UseReceiveLine(h.module);
    // The number in brackets comes from the module's state, CurrentBlock for receive errors and
    // LastSent for transmit errors. The two directions count separately, so the first transmit
    // error is number 1 after two receive errors. Only the log says Rx or Tx, as the screen has a
    // line for each.
    h.module.receive.CurrentBlock = 5;
    ReportRxError(h.module, "Bad data CRC");
    ReportRxError(h.module, "Dropped bytes");
    EXPECT_EQ(control(114), "Error 2: Dropped bytes (5)");
    h.module.transmit.LastSent = 12;
    ReportTxError(h.module, "Bad ACK", 3);
    EXPECT_EQ(control(118), "Error 1: Bad ACK 3 (12)");
    EXPECT_EQ(logText(), "12-16-26 12:00:00 Rx Error 1: Bad data CRC (5)\r\n"
                         "12-16-26 12:00:00 Rx Error 2: Dropped bytes (5)\r\n"
                         "12-16-26 12:00:00 Tx Error 1: Bad ACK 3 (12)\r\n");
}

TEST_F(OutputTest, LongTextsAreCutToTheirLimits) {
    UseGeneralLine(h.module);
    std::string piece(150, 'x');
    // Ten pieces of 150 make 1500 characters. The stored line and the control each have their own
    // limit, so both sizes are checked.
    for (int i = 0; i < 10; ++i) ShowProgress(h.module, "%s", piece);
    EXPECT_EQ(h.module.output.ProgressLine.size(), kProgressLineMax);
    EXPECT_EQ(control(102).size(), kStatusTextMax);
    HostPrint(h.module, "%s", std::string(1000, 'y'));
    EXPECT_EQ(h.host.messages.back().size(), kHostTextMax);
    ReportRxError(h.module, std::string(200, 'z'));
    EXPECT_EQ(control(114).size(), kErrorLineMax);
}

TEST_F(OutputTest, ALogEntryCutToItsLimitStillEndsItsLine) {
    // A path of 500 characters is longer than the limits, so the line end after it would be lost
    // in a plain cut and the next entry would run on.
    const std::string path = "/dl/" + std::string(500, 'p');
    UseReceiveLine(h.module);
    ReportMessage(h.module, "Not allowed to overwrite existing file\r\n   '%s'\r\n", path);
    HostPrint(h.module, "Got %s", path);
    WriteErrorLog(h.module, "Log %s: %s\r\n", "t.log", path);
    HostPrint(h.module, "next");
    // Each entry is cut before its line end, so every one begins a line.
    std::string text = logText();
    std::vector<std::string> lines;
    // Splits the log at its line ends. Text left over without one fails the ASSERT, which is how
    // an entry that lost its line end at the close of the log would show.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << text.substr(at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The refusal message takes two lines because it has a line end inside; the other three
    // entries take one each.
    ASSERT_EQ(lines.size(), 5u) << text;
    // The first line with its line end takes 40 bytes, the blanks and the quote 4, the closing
    // line end 2. Of the 199 bytes, 153 are left for the path.
    EXPECT_EQ(lines[0], "12-16-26 12:00:00 Not allowed to overwrite existing file");
    // The message's own limit: 199 bytes, its closing line end among them.
    EXPECT_EQ(lines[1], "   '" + path.substr(0, kStatusTextMax - 40 - 4 - 2));
    for (int i : {2, 3}) {
        // The stamp with its blank is 18 characters and is not counted in the limit. The line end
        // is counted in it, but the split removed it, hence the 2 taken off.
        EXPECT_EQ(lines[i].size(), 18 + kHostTextMax - 2) << i;
        EXPECT_TRUE(lines[i].starts_with("12-16-26 12:00:00 ")) << lines[i];
    }
    EXPECT_EQ(lines[4], "12-16-26 12:00:00 next");
}

TEST_F(OutputTest, DosBytesAreConvertedAtTheOneConversionPoint) {
    UseGeneralLine(h.module);
    // Byte 0x82 is é in the DOS code page. It stands in the format and in the argument, and both
    // must be converted exactly once: a second pass would spoil the é already made.
    ReportMessage(h.module, "caf\x82 %s", "\x82t\x82");
    EXPECT_EQ(control(102), "caf\u00e9 \u00e9t\u00e9");
    EXPECT_EQ(logText(), "12-16-26 12:00:00 caf\u00e9 \u00e9t\u00e9");
}

TEST_F(OutputTest, TheStampAlwaysHasATwoDigitYear) {
    // Only the time of day changes and the date stays. WriteErrorLog adds no line end of its own,
    // so the entry is exactly the stamp and "x".
    h.clock.SetTimeOfDay(23, 59, 58);
    WriteErrorLog(h.module, "x");
    EXPECT_EQ(logText(), "12-16-26 23:59:58 x");
}

TEST(OutputWithoutLog, NoLogNameMeansNothingIsWrittenAndNothingFails) {
    // The fixture is not used here because it sets a log name. The report goes to the general line
    // of the window, so HostPrint alone reaches the host and the count is 1.
    ModuleHarness h;
    CreateStatusWindow(h.module);
    UseGeneralLine(h.module);
    ReportMessage(h.module, "Hello\r\n");
    HostPrint(h.module, "Hi");
    EXPECT_EQ(h.host.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(h.dir / "error.log"));
}

TEST(OutputWithoutLog, ZverrNamesTheLogWhenTheSettingIsEmpty) {
    ModuleHarness h;
    ::setenv("ZVERR", (h.dir / "env.log").c_str(), 1);
    // The variable is set after the harness was built, so the name must be looked up later than
    // that. It is removed again before the check, so that other tests do not log there.
    WriteErrorLog(h.module, "&one");
    ::unsetenv("ZVERR");
    EXPECT_EQ(ReadFile(h.dir / "env.log"), "one");
}

TEST(OutputWithoutLog, AnUnwritableLogLocationDropsTheEntry) {
    ModuleHarness h;
    // The directory does not exist and must not be created. Losing the log entry may not keep the
    // message from the host.
    h.module.options().ErrorLogFile = h.dir / "missing-dir/error.log";
    HostPrint(h.module, "still shown");
    EXPECT_EQ(h.host.messages.back(), "still shown");
    EXPECT_FALSE(std::filesystem::exists(h.dir / "missing-dir"));
}

TEST(OutputWithoutWindow, ControlUpdatesDoNothingButTheLogStillReceives) {
    ModuleHarness h;
    h.module.options().ErrorLogFile = h.dir / "error.log";
    // No status window was created, so there is no control to update. The log holds only the
    // report, without a stamp because of the "&"; progress text is not logged.
    UseReceiveLine(h.module);
    ReportMessage(h.module, "&quiet");
    ShowProgress(h.module, "x");
    EXPECT_EQ(ReadFile(h.dir / "error.log"), "quiet");
}

}  // namespace
}  // namespace zv::test
