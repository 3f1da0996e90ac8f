/*
 * Composes dialogs into text frames and checks the cells: where windows land and overlap, what a
 * terminal that is too small shows, and where the cursor stands. The fixture creates a fresh main
 * window for each test, and Compose turns the open windows into a TerminalFrame to be read by row,
 * cell or cursor. Paint messages to the main window are counted in a global that SetUp resets.
 */
#include "window_compositor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"

namespace zarvane {
namespace {

constexpr int kName = 101;

// A 40x10-cell window, and a 20x5-cell one it owns, whose template puts it
// 2 cells right of its owner's client area and one row above it.
constexpr plat::ControlTemplate kMainControls[] = {
    {"Static", "Main window text", -1, 4, 8, 100, 8, plat::SS_LEFT},
    {"Edit", "", kName, 4, 24, 80, 8, plat::ES_AUTOHSCROLL | plat::WS_TABSTOP},
};
// A cell is 4 units wide and 8 high, so 160x80 units make 40x10 cells. The position 200,200 does
// not show in the expected frames, because a window without an owner is centred.
constexpr plat::DialogTemplate kMain{plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION, 200, 200, 160, 80, "Main",
                                     "", 0, kMainControls};
constexpr plat::ControlTemplate kOwnedControls[] = {{"Static", "owned", -1, 0, 0, 40, 8, plat::SS_LEFT}};
constexpr plat::DialogTemplate kOwned{plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION, 8, -8, 80, 40, "Top", "",
                                      0, kOwnedControls};

int mainPaints = 0;
intptr_t CountingPaints(plat::HWND, unsigned message, uintptr_t, intptr_t) {
    if (message == plat::WM_PAINT) ++mainPaints;
    // By the Win32 dialog convention, true here lets the first tab-stop control take the focus.
    // The cursor test types without setting the focus, so it needs this.
    return message == plat::WM_INITDIALOG;
}

intptr_t Plain(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }

class Compositor : public ::testing::Test {
protected:
    void SetUp() override {
        mainPaints = 0;
        main = plat::CreateDialog(nullptr, kMain, nullptr, CountingPaints);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override { plat::DestroyWindow(main); }
    plat::HWND main = nullptr;
    WindowCompositor compositor;
};

TEST_F(Compositor, RootsAreCentredAndOwnedWindowsFollowTheirOwner) {
    plat::HWND owned = plat::CreateDialog(nullptr, kOwned, main, Plain);
    const TerminalFrame frame = compositor.Compose(60, 20);
    // Main at (10,5); the owned window at its client origin (11,6) + (2,-1).
    EXPECT_EQ(frame.RowText(4), "");
    EXPECT_EQ(frame.RowText(5), "          +- +- Top ------------+----------------+");
    EXPECT_EQ(frame.RowText(6), "          |  |owned             |                |");
    EXPECT_EQ(frame.RowText(7), "          | M|                  |                |");
    EXPECT_EQ(frame.At(9, 6).bg, kTerminalDefaultColour) << "outside every window the terminal's colours";
    EXPECT_EQ(frame.At(12, 6).bg, plat::GetSysColor(plat::COLOR_WINDOW));

    plat::DestroyWindow(owned);
    // Read after the owned window is gone, so the comparison covers only paints from the second
    // Compose.
    const int paints = mainPaints;
    const TerminalFrame after = compositor.Compose(60, 20);
    EXPECT_EQ(after.RowText(7), "          | Main window text                     |");
    EXPECT_EQ(mainPaints, paints) << "the window below kept its cells; it did not draw again";
}

TEST_F(Compositor, ATerminalSmallerThanAWindowGetsOneLineInstead) {
    // The window takes its compact form first, so the least it needs shows.
    const TerminalFrame small = compositor.Compose(39, 30);
    // 39 columns are one too few, though 30 rows would do. The 4 equals two border rows plus a row
    // each for the text and the edit.
    EXPECT_EQ(small.RowText(0), "Terminal too small: need 40x4");
    for (int y = 1; y < small.height; ++y) ASSERT_EQ(small.RowText(y), "") << "row " << y;
    EXPECT_FALSE(small.cursorShown);

    // An exact fit is enough; centring then leaves no margin, so the top border is in row 0.
    const TerminalFrame exact = compositor.Compose(40, 10);
    EXPECT_EQ(exact.RowText(0), "+- Main -------------------------------+");
}

TEST_F(Compositor, TheCursorShowsAtTheFocusedEditsCaret) {
    plat::DeliverKeyStroke(plat::KeyStroke::Char(U'a'));
    plat::DeliverKeyStroke(plat::KeyStroke::Char(U'b'));
    const TerminalFrame frame = compositor.Compose(60, 20);
    // The edit's client area starts at cell (1,3) of the client area.
    ASSERT_TRUE(frame.cursorShown);
    // Window column 10, one for the border, one for the edit's offset and two for the typed
    // characters give 14; the row is 5 + 1 + 3 = 9.
    EXPECT_EQ(frame.cursorX, 10 + 1 + 1 + 2);
    EXPECT_EQ(frame.cursorY, 5 + 1 + 3);
    EXPECT_EQ(frame.RowText(frame.cursorY), "          | ab                                   |");

    plat::SetFocus(nullptr);
    EXPECT_FALSE(compositor.Compose(60, 20).cursorShown);
}

}  // namespace
}  // namespace zarvane
