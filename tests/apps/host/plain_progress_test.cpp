#include "transfer_loop/plain_progress.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/window.h"

namespace zarvane {
namespace {

TEST(PlainProgressTest, ReadsTheStatusWindowLinesOfBothDirections) {
    FileProgress p;
    // Incoming and outgoing progress lines differ after the byte count:
    // the sender's says how many blocks are still unanswered.
    ASSERT_TRUE(ParseFileProgress("report.txt (12 blocks, 11000 bytes)", "Block 3 (3072 bytes) 960 cps ", p));
    EXPECT_EQ(p.name, "report.txt");
    EXPECT_EQ(p.size, 11000);
    EXPECT_EQ(p.done, 3072);
    EXPECT_EQ(p.answered, 3072);
    ASSERT_TRUE(ParseFileProgress("a (b).bin (4 blocks, 4000 bytes)", "Block 3 (3000 bytes/w:2) 11520 cps", p));
    EXPECT_EQ(p.name, "a (b).bin");
    EXPECT_EQ(p.done, 3000);
    EXPECT_EQ(p.answered, 1000);
}

TEST(PlainProgressTest, IgnoresLinesThatHoldNoFileInProgress) {
    FileProgress p;
    EXPECT_FALSE(ParseFileProgress("", "", p));
    EXPECT_FALSE(ParseFileProgress("x.bin (1 blocks, 5 bytes)", "Verify blocks 1 to 8", p));
    EXPECT_FALSE(ParseFileProgress("x.bin (1 blocks, 5 bytes)", "Block 1 (5 bytes", p));
    EXPECT_FALSE(ParseFileProgress("1 InComing File, 5 bytes", "Block 1 (5 bytes) 3 cps", p));
}

// The wording terminal programs log, in columns that hold from a few bytes
// at 300 bps to the largest file at 100 MB/s.
TEST(PlainProgressTest, BytesLinesKeepTheirColumnsAtAnySizeAndRate) {
    struct Case {
        FileProgress progress;
        uint64_t rate;
        const char* line;
    };
    const Case cases[] = {
        {{"x", 100000, 23040, 23040}, 11520, "Bytes Sent:     23040/    100000   BPS:11520     ETA 00:06"},
        {{"x", 4000000000, 1, 1}, 100000000, "Bytes Sent:         1/4000000000   BPS:100000000 ETA 00:39"},
        {{"x", 1000000, 0, 0}, 30, "Bytes Sent:         0/   1000000   BPS:30        ETA 9:15:33"},
        {{"x", 5, 0, 0}, 0, "Bytes Sent:         0/         5   BPS:0         ETA --:--"},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesLine("Bytes Sent", c.progress, c.rate), c.line);
}

// The status window's incoming box, and what PlainProgress prints of it.
class PlainProgressBox : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = plat::CreateWindowRecord("Host", "", nullptr, 0);
        status_ = plat::CreateWindow("Static", "", plat::WS_POPUP, 0, 0, 0, 0, host_, 0, nullptr);
        for (int id : {112, 113, 114}) plat::CreateWindowRecord("Static", "", status_, id);
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
    }
    void TearDown() override {
        std::fclose(out_);
        plat::DestroyWindow(status_);
        plat::DestroyWindow(host_);
    }
    void Set(int id, const char* text) { plat::SetWindowText(plat::GetDlgItem(status_, id), text); }
    std::string Printed() {
        std::rewind(out_);
        std::string printed;
        char text[512];
        while (size_t n = std::fread(text, 1, sizeof text, out_)) printed.append(text, n);
        return printed;
    }
    plat::HWND host_ = nullptr;
    plat::HWND status_ = nullptr;
    std::FILE* out_ = nullptr;
};

// A remote's file name and the module's reports about it reach the
// terminal written out, never as escape sequences or reordering marks.
TEST_F(PlainProgressBox, NamesAndReportsAreShownNotObeyed) {
    PlainProgress progress(out_);
    progress.Show(host_);
    Set(114, "Refused file name: '\x1b]0;owned\x07'");
    Set(112, "A\xE2\x80\xAEgpj.exe (1 blocks, 5 bytes)");
    Set(113, "Block 1 (5 bytes) 3 cps");
    progress.Show(host_);
    EXPECT_EQ(Printed(), "Receiving: A\\u202Egpj.exe\nRefused file name: '\\x1B]0;owned\\x07'\n");
}

// A peer that sends only noise: a few of its damaged frames are shown, the
// rest summed up in one line that says what is likely wrong.
TEST_F(PlainProgressBox, DamagedFramesFromAPeerNeverHeardAreSummedUp) {
    {
        PlainProgress progress(out_);
        progress.Show(host_);
        for (int i = 0; i < 200; ++i) Set(114, ("Bad message code '" + std::to_string(i) + "'").c_str());
        progress.Show(host_);
    }
    EXPECT_EQ(Printed(),
              "Bad message code '0'\nBad message code '1'\nBad message code '2'\n"
              "200 damaged frames, the remote is not speaking Zarvane?\n");
}

}  // namespace
}  // namespace zarvane
