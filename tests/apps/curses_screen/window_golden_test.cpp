// The module's windows and the message boxes as a person sees them on a
// terminal, at 80x27, at a larger size and, where they have one, in their
// compact form at 80x24.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_grid.h"

#include "message_box_dialog.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "zarvane/dialog_templates.h"
#include "side_panel.h"
#include "ui/percent_bar.h"
#include "window_compositor.h"
#include "zarvane/status_texts.h"

namespace zarvane {
namespace {

intptr_t Plain(plat::HWND, unsigned message, uintptr_t, intptr_t) { return message == plat::WM_INITDIALOG; }

void SetBar(plat::HWND dialog, int id, int range, int position) {
    plat::SendDlgItemMessage(dialog, id, zv::kPercentSetRange, static_cast<uintptr_t>(range), 0);
    plat::SendDlgItemMessage(dialog, id, zv::kPercentSetPosition, static_cast<uintptr_t>(position), 0);
}

// A status line holds the module's text as one line: the CR that ends a
// sending side's block line is not kept.
std::string Held(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The status window in the middle of a two-way batch, in the forms the
// module writes, with a received file's path and name longer than their
// line and a time left longer than its place.
class StatusWindowGrid : public ::testing::Test {
protected:
    void SetUp() override {
        zv::RegisterPercentClass(nullptr);
        status = plat::CreateDialog(nullptr, zv::StatusDialogTemplate(), nullptr, Plain);
        ASSERT_NE(status, nullptr);
        // The module's own caption, longer than the border.
        plat::SetWindowText(status, "DLP Zarvane 1.15\u00dfB4 (Mar 12 1995) - full-duplex file transfer with crash recovery");
        const std::pair<int, std::string> texts[] = {
            {102, "Receiving and sending at 19200 bps"},
            {104, "1.15\u00dfB4"},
            {105, "8"},
            {106, "1024"},
            {108, "ON"},
            {109, "ON"},
            {110, "OFF"},
            {111, zv::FormatIncomingTotals({2, 50000})},
            {112, "/home/someone/downloads/zarvane/incoming/pictures_from_the_summer_holiday.zip" +
                       zv::FormatAnnouncementCounts(49, 50000)},
            {113, zv::FormatBlockLine({20, 20480, std::nullopt, 1720})},
            {114, "Crash recovery at block 12 "},
            {115, zv::FormatOutgoingTotals({1, 60000})},
            {116, "report.txt" + zv::FormatAnnouncementCounts(59, 60000)},
            {117, Held(zv::FormatBlockLine({31, 31744, 3, 1740}))},
            {118, ""},
            {121, " 17 seconds"},
            {123, " 16 seconds"},
            {119, "Total 52224 bytes (of 110000) in 31 seconds, thruput 1684 cps."},
            {125, " 02:24 minutes remaining"},
        };
        for (const auto& [id, text] : texts) plat::SetDlgItemText(status, id, text);
        SetBar(status, 120, 98, 40);
        SetBar(status, 122, 118, 62);
        SetBar(status, 124, 110, 52);
    }
    void TearDown() override {
        plat::DestroyWindow(status);
        zv::UnregisterPercentClass(nullptr);
    }
    plat::HWND status = nullptr;
    WindowCompositor compositor;
    const std::vector<int> lines = {102, 112, 113, 114, 116, 117, 118, 119, 121, 123, 125};
};

TEST_F(StatusWindowGrid, FullAndCompactForms) {
    ExpectGolden("status_80x27", compositor.Compose(80, 27));
    CheckDialog(status, lines);
    ExpectGolden("status_100x32", compositor.Compose(100, 32));
    ExpectGolden("status_80x24", compositor.Compose(80, 24));
    EXPECT_TRUE(plat::IsDialogCompact(status)) << "80x24 takes the compact form";
    CheckDialog(status, lines);
    // Back to a terminal with room: the full form again.
    compositor.Compose(80, 27);
    EXPECT_FALSE(plat::IsDialogCompact(status));
    EXPECT_EQ(compositor.Compose(79, 20).RowText(0), "Terminal too small: need 79x23");
}

// Fills its region with '#'.
class FakePicture : public SidePanel {
public:
    bool Wanted() override { return true; }
    void Draw(TerminalFrame& frame, int x, int y, int columns, int rows, int) override {
        drawnAt = {x, y};
        for (int row = y; row < y + rows; ++row) {
            for (int column = x; column < x + columns; ++column) {
                frame.cells[static_cast<size_t>(row * frame.width + column)].ch = U'#';
            }
        }
    }
    void NoRoom() override { drawnAt = {-1, -1}; }
    std::pair<int, int> drawnAt;
};

TEST_F(StatusWindowGrid, APictureTakesTheCompactFormWhereOnlyThatLeavesItRoom) {
    struct Case {
        int columns, rows;
        bool compact;
        int pictureX, pictureY;  // -1: no room
    };
    const Case cases[] = {
        {100, 32, false, 80, 0},   // beside the full form
        {80, 30, true, 0, 24},     // the full form would leave 3 rows below it
        {80, 33, false, 0, 27},    // room below the full form again
        {100, 24, true, 80, 0},    // beside: only the compact form fits the height
        {80, 26, false, -1, -1},   // below the compact form only 2 rows: no picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        FakePicture picture;
        plat::SIZE part;
        const TerminalFrame frame = ComposeWithPanel(compositor, picture, c.columns, c.rows, 16, part);
        EXPECT_EQ(plat::IsDialogCompact(status), c.compact);
        EXPECT_EQ(picture.drawnAt, std::make_pair(c.pictureX, c.pictureY));
        // The status window whole in its part, above or left of the picture.
        int top = 0;
        while (top < part.cy && frame.At(3, top).ch != U'D') ++top;
        const int bottom = top + (c.compact ? 22 : 25);
        ASSERT_LT(bottom, part.cy) << frame.RowText(top);
        EXPECT_EQ(frame.At(0, bottom).ch, U'+');
        EXPECT_EQ(frame.At(78, bottom).ch, U'+');
    }
}

TEST_F(StatusWindowGrid, ChatOverTheStatusWindow) {
    plat::HWND chat = plat::CreateDialog(nullptr, zv::ChatDialogTemplate(), status, Plain);
    ASSERT_NE(chat, nullptr);
    plat::SendDlgItemMessage(chat, 202, plat::EM_REPLACESEL, 0,
                             reinterpret_cast<intptr_t>("Hello there, the pictures\r\nare on their way"));
    plat::SendDlgItemMessage(chat, 201, plat::EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("Thanks!"));
    ExpectGolden("chat_80x27", compositor.Compose(80, 27));
    CheckDialog(chat);
    ExpectGolden("chat_80x24", compositor.Compose(80, 24));
    plat::DestroyWindow(chat);
}

// Message boxes take the first frame their modal loop shows.
std::vector<TerminalFrame> boxFrames;
int boxColumns = 0;
int boxRows = 0;

bool CaptureAndLeave() {
    WindowCompositor compositor;
    boxFrames.push_back(compositor.Compose(boxColumns, boxRows));
    CheckDialog(plat::GetActiveWindow());
    return false;
}

TEST(MessageBoxGrid, AtTwoSizes) {
    plat::SetModalIdleHook(CaptureAndLeave);
    const std::pair<int, int> sizes[] = {{80, 27}, {100, 32}};
    for (auto [columns, rows] : sizes) {
        boxColumns = columns;
        boxRows = rows;
        boxFrames.clear();
        ShowMessageBoxDialog({nullptr, "File TRANSFER.LOG exists.\nOverwrite it with the new log?", "Zarvane",
                              plat::MB_YESNOCANCEL});
        ASSERT_EQ(boxFrames.size(), 1u);
        ExpectGolden("message_box_" + std::to_string(columns) + "x" + std::to_string(rows), boxFrames.front());
    }
    plat::SetModalIdleHook({});
}

}  // namespace
}  // namespace zarvane
