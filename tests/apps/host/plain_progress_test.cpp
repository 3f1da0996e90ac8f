#include "transfer_loop/plain_progress.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/window.h"

namespace zarvane {
namespace {

TEST(PlainProgressTest, ReadsTheStatusWindowLinesOfBothDirections) {
    FileProgress p;
    // Incoming and outgoing progress lines differ after the byte count.
    ASSERT_TRUE(ParseFileProgress("report.txt (12 blocks, 11000 bytes)", "Block 3 (3072 bytes) 960 cps ", p));
    EXPECT_EQ(p.name, "report.txt");
    EXPECT_EQ(p.size, 11000);
    EXPECT_EQ(p.done, 3072);
    EXPECT_EQ(p.cps, 960u);
    ASSERT_TRUE(ParseFileProgress("a (b).bin (2 blocks, 2048 bytes)", "Block 2 (2048 bytes/w:4) 11520 cps", p));
    EXPECT_EQ(p.name, "a (b).bin");
    EXPECT_EQ(p.done, 2048);
    EXPECT_EQ(p.cps, 11520u);
}

TEST(PlainProgressTest, IgnoresLinesThatHoldNoFileInProgress) {
    FileProgress p;
    EXPECT_FALSE(ParseFileProgress("", "", p));
    EXPECT_FALSE(ParseFileProgress("x.bin (1 blocks, 5 bytes)", "Verify blocks 1 to 8", p));
    EXPECT_FALSE(ParseFileProgress("x.bin (1 blocks, 5 bytes)", "Block 1 (5 bytes", p));
    EXPECT_FALSE(ParseFileProgress("1 InComing File, 5 bytes", "Block 1 (5 bytes) 3 cps", p));
}

TEST(PlainProgressTest, BytesLineHasTheWordingTerminalProgramsLog) {
    FileProgress p{"x", 100000, 23040, 11520};
    EXPECT_EQ(BytesLine("Bytes Sent", p), "Bytes Sent:  23040/ 100000   BPS:11520  ETA 00:06");
    p.cps = 0;
    EXPECT_EQ(BytesLine("Bytes received", p), "Bytes received:  23040/ 100000   BPS:0      ETA 00:00");
}

// A remote's file name and the module's reports about it reach the
// terminal written out, never as escape sequences or reordering marks.
TEST(PlainProgressTest, NamesAndReportsAreShownNotObeyed) {
    plat::HWND host = plat::CreateWindowRecord("Host", "", nullptr, 0);
    plat::HWND status = plat::CreateWindow("Static", "", plat::WS_POPUP, 0, 0, 0, 0, host, 0, nullptr);
    for (int id : {112, 113, 114}) plat::CreateWindowRecord("Static", "", status, id);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    PlainProgress progress(out);
    progress.Show(host);
    plat::SetWindowText(plat::GetDlgItem(status, 114), "Refused file name: '\x1b]0;owned\x07'");
    plat::SetWindowText(plat::GetDlgItem(status, 112), "A\xE2\x80\xAEgpj.exe (1 blocks, 5 bytes)");
    plat::SetWindowText(plat::GetDlgItem(status, 113), "Block 1 (5 bytes) 3 cps");
    progress.Show(host);
    std::rewind(out);
    char text[512] = {};
    std::string printed(text, std::fread(text, 1, sizeof text - 1, out));
    std::fclose(out);
    EXPECT_EQ(printed, "Refused file name: '\\x1B]0;owned\\x07'\nReceiving: A\\u202Egpj.exe\n");
    plat::DestroyWindow(status);
    plat::DestroyWindow(host);
}

}  // namespace
}  // namespace zarvane
