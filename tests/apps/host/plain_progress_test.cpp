#include "views/plain_progress.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/window.h"
#include "views/live_lines.h"
#include "zarvane/status_texts.h"

namespace zarvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A status line holds the module's text as one line: the CR that ends a
// sending side's block line is not kept.
std::string Held(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(PlainProgressTest, ReadsAnnouncementsAndBlockLinesOfBothDirections) {
    AnnouncedFile file;
    ASSERT_TRUE(ParseAnnouncement("report.txt" + zv::FormatAnnouncementCounts(12, 11000), file));
    EXPECT_EQ(file.name, "report.txt");
    EXPECT_EQ(file.blocks, 12u);
    EXPECT_EQ(file.size, 11000);
    FileProgress p;
    ASSERT_TRUE(ParseBlockLine(zv::FormatBlockLine({3, 3072, std::nullopt, 960}), file, p));
    EXPECT_EQ(p.done, 3072);
    EXPECT_EQ(p.answered, 3072);
    // The sending side's line says how many blocks are still unanswered.
    ASSERT_TRUE(ParseAnnouncement("a (b).bin" + zv::FormatAnnouncementCounts(4, 4000), file));
    EXPECT_EQ(file.name, "a (b).bin");
    ASSERT_TRUE(ParseBlockLine(Held(zv::FormatBlockLine({3, 3000, 2, 11520})), file, p));
    EXPECT_EQ(p.done, 3000);
    EXPECT_EQ(p.answered, 1000);
    // An empty file is a file too.
    ASSERT_TRUE(ParseAnnouncement("/dl/empty" + zv::FormatAnnouncementCounts(0, 0), file));
    EXPECT_EQ(file.name, "/dl/empty");
}

TEST(PlainProgressTest, IgnoresTextsThatAreNoAnnouncementOrProgress) {
    AnnouncedFile file{"x.bin", 1, 5};
    FileProgress p;
    // The box's title and a refusal as the module writes them; a name
    // with more after its counts, and counts without a name.
    for (const std::string& text :
         {std::string(), zv::FormatIncomingTotals({1, 5}),
          std::string("Not allowed to overwrite existing file 'x") + zv::FormatAnnouncementCounts(1, 5) +
              "' (AllowOverwrite=1 allows it) ",
          "x" + zv::FormatAnnouncementCounts(1, 5) + " and more", zv::FormatAnnouncementCounts(1, 5)})
        EXPECT_FALSE(ParseAnnouncement(text, file)) << text;
    for (const char* line : {"", "Verify blocks 1 to 8", "Block 1 (5 bytes", "File 1 received OK"})
        EXPECT_FALSE(ParseBlockLine(line, file, p)) << line;
}

// The wording terminal programs log, in columns that hold from a few bytes
// at 300 bps to the largest file at 100 MB/s; no rate where none is known
// yet, and a stall said as such.
TEST(PlainProgressTest, BytesLinesKeepTheirColumnsAndSayWhatIsKnown) {
    struct Case {
        FileProgress progress;
        uint64_t rate;
        seconds stalled;
        const char* line;
    };
    const Case cases[] = {
        {{"x", 100000, 23040, 23040}, 11520, seconds(0), "Bytes Sent:     23040/    100000   BPS:11520     ETA 00:06"},
        {{"x", 4000000000, 1, 1}, 100000000, seconds(0), "Bytes Sent:         1/4000000000   BPS:100000000 ETA 00:39"},
        {{"x", 1000000, 0, 0}, 30, seconds(0), "Bytes Sent:         0/   1000000   BPS:30        ETA 9:15:33"},
        {{"x", 5000, 2048, 2048}, 0, seconds(0), "Bytes Sent:      2048/      5000"},
        {{"x", 5000, 2048, 2048}, 900, seconds(12), "Bytes Sent:      2048/      5000   stalled, 12 s without data"},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesLine("Bytes Sent", c.progress, c.rate, c.stalled), c.line);
}

TEST(PlainProgressTest, LiveLinesAreSqueezedThenCutNeverWrapped) {
    const std::string line = "Bytes received:     23040/    100000   BPS:11520     ETA 00:06";
    EXPECT_EQ(FitToWidth(line, 0), line);
    EXPECT_EQ(FitToWidth(line, 80), line);
    EXPECT_EQ(FitToWidth(line, 50), "Bytes received: 23040/ 100000 BPS:11520 ETA 00:06");
    EXPECT_EQ(FitToWidth(line, 21), "Bytes received: 2304");
    EXPECT_EQ(FitToWidth("ab\xC3\xA9\xC3\xA9", 5), "ab\xC3\xA9\xC3\xA9");
    EXPECT_EQ(FitToWidth("ab\xC3\xA9\xC3\xA9z", 5), "ab\xC3\xA9\xC3\xA9");
}

// The status window's boxes, and what PlainProgress prints of them.
class PlainProgressBox : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = plat::CreateWindowRecord("Host", "", nullptr, 0);
        status_ = plat::CreateWindow("Static", "", plat::WS_POPUP, 0, 0, 0, 0, host_, 0, nullptr);
        for (int id : {109, 112, 113, 114, 116, 117, 118}) plat::CreateWindowRecord("Static", "", status_, id);
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
    }
    void TearDown() override {
        std::fclose(out_);
        plat::DestroyWindow(status_);
        plat::DestroyWindow(host_);
    }
    void Set(int id, const std::string& text) { plat::SetWindowText(plat::GetDlgItem(status_, id), text); }
    std::string Printed() {
        std::fflush(out_);
        std::rewind(out_);
        std::string printed;
        char text[512];
        while (size_t n = std::fread(text, 1, sizeof text, out_)) printed.append(text, n);
        return printed;
    }
    PlainProgress::Clock::time_point At(int ms) const { return start_ + milliseconds(ms); }
    plat::HWND host_ = nullptr;
    plat::HWND status_ = nullptr;
    std::FILE* out_ = nullptr;
    PlainProgress::Clock::time_point start_ = PlainProgress::Clock::now();
};

// A remote's file name and the module's reports about it reach the
// terminal written out, never as escape sequences or reordering marks, in
// the order the module said them.
TEST_F(PlainProgressBox, NamesAndReportsAreShownNotObeyed) {
    PlainProgress progress(out_);
    progress.Show(host_);
    Set(114, "Refused file name: '\x1b]0;owned\x07'");
    Set(112, "A\xE2\x80\xAEgpj.exe" + zv::FormatAnnouncementCounts(1, 5));
    Set(113, zv::FormatBlockLine({1, 5, std::nullopt, 3}));
    progress.Show(host_);
    EXPECT_EQ(Printed(), "Refused file name: '\\x1B]0;owned\\x07'\nReceiving: A\\u202Egpj.exe\n");
}

// A peer that sends only noise: a few of its damaged frames are shown, the
// rest summed up in one line that says what is likely wrong.
TEST_F(PlainProgressBox, DamagedFramesFromAPeerNeverHeardAreSummedUp) {
    {
        PlainProgress progress(out_);
        progress.Show(host_);
        for (int i = 0; i < 200; ++i) Set(114, "Bad message code '" + std::to_string(i) + "'");
        progress.Show(host_);
    }
    EXPECT_EQ(Printed(),
              "Bad message code '0'\nBad message code '1'\nBad message code '2'\n"
              "200 damaged frames, the remote is not speaking Zarvane?\n");
}

// A sender killed mid-file: the rate of the last seconds until the data
// stops, then how long none has come, never a rate falling for minutes.
TEST_F(PlainProgressBox, AStalledRemoteIsShownAsAStall) {
    PlainProgress progress(out_);
    progress.Show(host_, At(0));
    Set(112, "/dl/big.bin" + zv::FormatAnnouncementCounts(100, 102400));
    for (unsigned block = 1; block <= 10; ++block) {
        Set(113, zv::FormatBlockLine({block, block * 1024, std::nullopt, 1000}));
        progress.Show(host_, At(block * 1000));
    }
    for (int ms = 11000; ms <= 40000; ms += 1000) progress.Show(host_, At(ms));
    std::string printed = Printed();
    EXPECT_NE(printed.find("Bytes received:     10240/    102400   BPS:1024      ETA 01:30\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Bytes received:     10240/    102400   stalled, 6 s without data\n"), std::string::npos)
        << printed;
    // To a log, every ten seconds of it.
    EXPECT_NE(printed.find("stalled, 20 s without data\nBytes received:     10240/    102400   stalled, 30 s"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("BPS:0"), std::string::npos) << printed;
}

// Cut short: the plain view says where the file stopped and what became of
// it, and draws no progress after the transfer was aborted.
TEST_F(PlainProgressBox, AnAbortedFileIsSaidInWordsAndItsProgressEnds) {
    PlainProgress progress(out_);
    progress.Show(host_, At(0));
    Set(109, "ON");
    Set(112, "ODD.BIN" + zv::FormatAnnouncementCounts(977, 1000000));
    Set(113, zv::FormatBlockLine({1, 1024, std::nullopt, 1000}));
    progress.Show(host_, At(1000));
    Set(113, zv::FormatBlockLine({50, 51200, std::nullopt, 1000}));
    progress.Show(host_, At(2000));
    Set(114, "ODD.BIN was incomplete! (50 0) ");
    Set(114, "Transfer aborted! ");
    Set(113, zv::FormatBlockLine({50, 51200, std::nullopt, 1000}) + "E1");
    progress.Show(host_, At(3000));
    progress.Show(host_, At(20000));
    progress.Finish();
    std::string printed = Printed();
    std::string end = "ODD.BIN stopped at block 50 of 977: kept for --resume\nTransfer aborted!\n";
    ASSERT_GE(printed.size(), end.size());
    EXPECT_EQ(printed.substr(printed.size() - end.size()), end) << printed;
}

// On a terminal: each line as wide as the terminal lets it be.
TEST_F(PlainProgressBox, ProgressOnANarrowTerminalNeverWraps) {
    {
        PlainProgress progress(out_, true, true, 40);
        progress.Show(host_, At(0));
        Set(116, "a_long_name_for_a_narrow_terminal.tar.gz" + zv::FormatAnnouncementCounts(10, 10240));
        Set(117, Held(zv::FormatBlockLine({1, 1024, 0, 1000})));
        progress.Show(host_, At(1000));
        Set(117, Held(zv::FormatBlockLine({2, 2048, 0, 1000})));
        progress.Show(host_, At(2000));
    }
    std::string printed = Printed();
    EXPECT_NE(printed.find("\r\x1b[KBytes Sent: 2048/ 10240 BPS:1024 ETA 00"), std::string::npos) << printed;
    size_t line = 0;
    for (size_t at = printed.find('\x1b'); at != std::string::npos; at = printed.find("\x1b[K", at + 1)) {
        size_t next = printed.find_first_of("\r\n\x1b", at + 3);
        line = std::max(line, (next == std::string::npos ? printed.size() : next) - at - 3);
    }
    EXPECT_LE(line, 39u) << printed;
}

}  // namespace
}  // namespace zarvane
