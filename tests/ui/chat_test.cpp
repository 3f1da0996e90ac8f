// Chat between two modules while the line runs: what one user types shows
// in the other's window, wrapped, erased, paged and ended as the users see
// it.

#include "ui/chat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/feedback.h"
#include "support/frames.h"
#include "support/module_harness.h"
#include "protocol/reception.h"
#include "support/two_engine_line.h"
#include "ui/status_window.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;

// Backspace is sent as WM_KEYDOWN with this key code, while ordinary characters go through Type as
// WM_CHAR.
constexpr uintptr_t kBackspaceKey = 0x08;

// Starts every test in the middle of a running transfer, because chat travels between the file's
// packets. In the chat window, 201 is the box typed into, 202 shows what the remote wrote, 303
// ends the chat and 304 is the pager.
class ChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A long file keeps the transfer going while the users chat.
        line.a.Offer("LONG.BIN", RandomBytes(300000, 121));
        line.StartBoth();
        line.RunUntil([&] { return line.a.counters().TxFilePosition > 5000; });
    }
    plat::HWND Box(Engine& e, int id) { return plat::GetDlgItem(e.module.chat.window, id); }
    // The cast to uint8_t keeps a character above 0x7F from being sign-extended into a large
    // message parameter.
    void Type(Engine& e, const std::string& text) {
        for (char c : text) plat::SendMessage(Box(e, 201), plat::WM_CHAR, static_cast<uint8_t>(c), 0);
    }
    // The condition is never true, so the line simply runs for 3000 ms, time enough for chat
    // packets to cross.
    void Settle() { line.RunUntil([] { return false; }, 3000); }
    std::vector<std::string> Incoming(Engine& e) { return plat::GetEditLines(Box(e, 202)); }
    TwoEngineLine line;
};

TEST_F(ChatTest, TypedWordsAndReturnShowAtTheRemote) {
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));   // Chat
    ASSERT_TRUE(line.a.module.chat.ChatOpen);
    Type(line.a, "hello");
    Type(line.a, "\r");
    // Return takes the column back to 0 on the typing side at once, before the line has carried
    // anything.
    EXPECT_EQ(line.a.module.chat.ChatOutColumn, 0);
    Settle();
    // Nobody clicked Chat at b: the arriving text opens its window. The words are in lines[1]
    // because the chat text begins with a line break, as the next test shows in the buffer.
    ASSERT_TRUE(line.b.module.chat.ChatOpen);
    auto lines = Incoming(line.b);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "hello");
}

TEST_F(ChatTest, LongLinesWrapAtTwentySixAndABlankAfterColumnNineteenBreaks) {
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));
    Type(line.a, std::string(26, 'x'));
    EXPECT_EQ(line.a.module.chat.ChatOutColumn, 0);
    // The line does not run between this copy and the second look at ChatOutBuffer, so nothing is
    // sent meanwhile and `queued.size()` is where the new text begins.
    std::string queued = line.a.module.chat.ChatOutBuffer;
    EXPECT_EQ(queued, "\r\n" + std::string(26, 'x'));   // no line break added for the remote
    // Twenty characters bring the column to 20, past 19, so the blank becomes a line break and z
    // starts a new line. The 26 x before it wrapped without a break in the buffer, so the
    // receiving window has to wrap them itself.
    Type(line.a, std::string(20, 'y') + " z");
    EXPECT_EQ(line.a.module.chat.ChatOutBuffer.substr(queued.size()), std::string(20, 'y') + "\r\nz");
    Settle();
    auto lines = Incoming(line.b);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], std::string(26, 'x'));
    EXPECT_EQ(lines[2], std::string(20, 'y'));
    EXPECT_EQ(lines[3], "z");
}

TEST_F(ChatTest, BackspaceErasesAtTheRemoteAndPagerBeepsThere) {
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));
    Type(line.a, "abc");
    plat::SendMessage(Box(line.a, 201), plat::WM_KEYDOWN, kBackspaceKey, 0);
    EXPECT_EQ(line.a.module.chat.ChatOutColumn, 2);
    // a's beeps are compared with the count just before the click, so only the pager is measured.
    // b must have beeped exactly once in all.
    int localBeeps = line.a.module.chat.beeps;
    plat::ClickButton(Box(line.a, 304));   // Pager
    EXPECT_EQ(line.a.module.chat.beeps, localBeeps + 1);
    Settle();
    auto lines = Incoming(line.b);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ab");
    EXPECT_EQ(line.b.module.chat.beeps, 1);
}

TEST_F(ChatTest, EndChatClosesBothWindows) {
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));
    Type(line.a, "bye");
    // b's window has to be open first, or the last check would hold without any end of chat having
    // arrived. After the click a closes at once, while b closes only when the line has run.
    Settle();
    ASSERT_TRUE(line.b.module.chat.ChatOpen);
    plat::ClickButton(Box(line.a, 303));
    EXPECT_FALSE(line.a.module.chat.ChatOpen);
    Settle();
    EXPECT_FALSE(line.b.module.chat.ChatOpen);
}

TEST_F(ChatTest, TheBatchWaitsForAQuietChat) {
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));
    Type(line.a, "still here");
    int64_t typed = line.clock.Elapsed();
    // If the chat did not hold the batch open, the run would end with the file, after about 26 s,
    // and miss the 30000 ms asked for below.
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    // The file alone needs about 26 s; the batch ends about 30 s after the
    // last chat packet, not before.
    EXPECT_GE(line.clock.Elapsed() - typed, 30000);
}

// On a line that drains as fast as the module writes, the sending side's
// queue never changes; its chat must still go while the file does.
TEST(ChatOnAFastLine, TheSendingSideChatsWhileItsFileGoes) {
    LineOptions options;
    // At ten bits a byte this is about 2 million bytes a second, so the 4 MiB file is gone in
    // roughly two seconds and the chat has to get in quickly.
    options.bitsPerSecond = 20000000;
    TwoEngineLine line(options);
    line.a.SetSetting("BlockSize", "4096");
    line.a.Offer("LONG.BIN", RandomBytes(4 << 20, 122));
    line.StartBoth();
    line.RunUntil([&] { return line.a.counters().TxFilePosition > 100000; });
    plat::ClickButton(plat::GetDlgItem(line.a.module.status.window, 302));   // Chat
    plat::HWND box = plat::GetDlgItem(line.a.module.chat.window, 201);
    for (char c : std::string("hi\r")) plat::SendMessage(box, plat::WM_CHAR, static_cast<uint8_t>(c), 0);
    // Stops at whichever comes first, the chat opening at b or the file being done. The two checks
    // after it then tell which one it was.
    line.RunUntil([&] { return line.b.module.chat.ChatOpen || line.a.module.driver.FilesSent == 1; });
    EXPECT_TRUE(line.b.module.chat.ChatOpen);
    EXPECT_EQ(line.a.module.driver.FilesSent, 0) << "the chat waited for the file";
}

TEST(ChatReceive, ADamagedChatPacketShowsQuestionMarks) {
    ModuleHarness h;
    h.Start();
    Bytes frame = Frame('H', Bytes{'h', 'i', 0});
    // The bit is flipped after the frame was built, so its check value no longer fits the content.
    // The frame goes straight into the module's input, without a line or a second engine. The chat
    // must still open, showing question marks in place of the damaged text.
    frame[4] ^= 0x01;
    h.host.toModule.insert(h.host.toModule.end(), frame.begin(), frame.end());
    ReceivePump(h.module);
    ASSERT_TRUE(h.module.chat.ChatOpen);
    EXPECT_THAT(plat::GetEditLines(plat::GetDlgItem(h.module.chat.window, 202)), ElementsAre("???"));
}

}  // namespace
}  // namespace zv::test
