/*
 * Builds a small dialog out of standard controls plus one owner-written progress bar, renders it
 * into a grid of character cells, and checks the text and colours of those cells. The fixture
 * registers the bar's class, makes the brush and creates the dialog; each test then puts a
 * HeadlessScreen over that dialog and reads it back as text, lines or single cells. Render draws
 * the windows marked invalid and RenderAll draws everything, so a test has to invalidate what it
 * changed before it calls Render.
 */
#include "platform/headless_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

namespace plat {
namespace {

// A progress bar as the module draws one: the percentage centred, the
// filled part in inverted colours. The percentage is its window word 0.
intptr_t Percent(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    // WM_PAINT is the one message handled here; the rest takes the default path, so the class
    // needs no other code to be created, sized and destroyed.
    if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, paint);
    const RECT client = GetClientRect(window);
    const int percent = GetWindowWord(window, 0);
    const std::string text = std::to_string(percent) + "%";
    const SIZE extent = GetTextExtent(dc, text);
    const int x = client.right / 2;
    const int y = (client.bottom - extent.cy) / 2;
    RECT filled = client;
    // Integer arithmetic: a client 20 cells wide at 50 gives 20 * 50 / 100 = 10, so the filled
    // part is columns 0 to 9 and the rest starts at column 10.
    filled.right = client.right * percent / 100;
    RECT rest = client;
    rest.left = filled.right;
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    SetBkColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOW));
    // The whole text is drawn twice at the same spot, each time clipped to one part, so a digit
    // changes colour exactly at the boundary. ETO_OPAQUE also fills the rectangle with the
    // background colour, which paints the bar where there is no text.
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text);
    EndPaint(window, paint);
    return 0;
}

// Paints the dialog's statics white on navy, as WM_CTLCOLOR allows.
HBRUSH navy = nullptr;
// Returning 0 leaves a control its default colours. The text colour is set on the device context,
// while the background comes from the returned brush alone, as SetBkColor is not called.
intptr_t Colouring(HWND, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message != WM_CTLCOLOR || GetCtlColorType(reinterpret_cast<HDC>(wParam)) != CTLCOLOR_STATIC) return 0;
    if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != 110) return 0;
    SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_HIGHLIGHTTEXT));
    return reinterpret_cast<intptr_t>(navy);
}

// Positions are in dialog units, 4 to a column and 8 to a row, counted from inside the frame. The
// bar at 8, 32 with width 80 is therefore column 2, row 4 of the client and 20 cells wide; on the
// screen the frame adds one to both, giving column 3, row 5.
constexpr ControlTemplate kControls[] = {
    {"Static", "Sending:", -1, 8, 8, 36, 8, SS_LEFT},
    {"Static", "A&B && C", 110, 44, 8, 72, 8, SS_LEFT | SS_NOPREFIX},
    {"Static", "&Rate:", -1, 8, 16, 36, 8, SS_LEFT},
    {"Static", "1200", 111, 44, 16, 40, 8, SS_RIGHT},
    {"Percent", "", 120, 8, 32, 80, 8, 0},
    {"Button", "Options", -1, 4, 48, 112, 32, BS_GROUPBOX},
    {"Button", "&Log", 130, 8, 56, 48, 8, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"Button", "Fast", 131, 64, 56, 48, 8, BS_AUTORADIOBUTTON | WS_GROUP},
    {"Button", "Safe", 132, 64, 64, 48, 8, BS_AUTORADIOBUTTON},
    {"Button", "Cancel", IDCANCEL, 36, 88, 48, 8, BS_PUSHBUTTON | WS_GROUP},
};
// The size includes the frame: 128 / 4 = 32 columns and 112 / 8 = 14 rows, which leaves a client
// of 30 by 12.
constexpr DialogTemplate kDialog{WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 128, 112, "Zarvane", "", 0, kControls};

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // The class has to exist before CreateDialog, because kControls names it, and the brush
        // before Colouring can be asked for it.
        ASSERT_TRUE(RegisterClass("Percent", Percent, 2, nullptr));
        navy = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        dialog = CreateDialog(nullptr, kDialog, nullptr, Colouring);
        ASSERT_NE(dialog, nullptr);
        percent = GetDlgItem(dialog, 120);
        SetWindowWord(percent, 0, 50);
    }
    void TearDown() override {
        // The dialog goes first, so that no bar window still uses the class when it is
        // unregistered and no static can still ask for the brush.
        DestroyWindow(dialog);
        DeleteObject(navy);
        EXPECT_TRUE(UnregisterClass("Percent", nullptr));
    }
    HWND dialog = nullptr;
    HWND percent = nullptr;
};

TEST_F(Screens, DialogDrawsAsText) {
    HeadlessScreen screen(dialog);
    CheckRadioButton(dialog, 131, 132, 132);
    ClickButton(GetDlgItem(dialog, 130));
    screen.Render();
    // SS_NOPREFIX keeps both ampersand forms of the second static as written, while the '&' of
    // "&Rate:" and "&Log" marks a letter and is not shown.
    EXPECT_EQ(screen.ScreenText(),
              "+- Zarvane --------------------+\n"
              "|                              |\n"
              "|  Sending: A&B && C           |\n"
              "|  Rate:          1200         |\n"
              "|                              |\n"
              "|           50%                |\n"
              "|                              |\n"
              "| +- Options ----------------+ |\n"
              "| |[x] Log       ( ) Fast    | |\n"
              "| |              (\u2022) Safe    | |\n"
              "| +--------------------------+ |\n"
              "|                              |\n"
              "|          [ Cancel ]          |\n"
              "+------------------------------+\n");
}

TEST_F(Screens, ProgressBarInvertsItsFilledPart) {
    HeadlessScreen screen(dialog);
    screen.RenderAll();
    // The bar is 20 cells from column 3 of row 5; 50% fills 10 of them.
    const RECT bar = GetWindowRect(percent);
    ASSERT_EQ(bar, (RECT{3, 5, 23, 6}));
    std::string filled;
    std::string rest;
    for (int x = bar.left; x < bar.right; ++x) {
        const Cell cell = screen.At(x, bar.top);
        const bool inverted = cell.bg == GetSysColor(COLOR_WINDOWTEXT) && cell.fg == GetSysColor(COLOR_WINDOW);
        const bool normal = cell.bg == GetSysColor(COLOR_WINDOW) && cell.fg == GetSysColor(COLOR_WINDOWTEXT);
        ASSERT_TRUE(x < bar.left + 10 ? inverted : normal) << "column " << x;
        (x < bar.left + 10 ? filled : rest) += static_cast<char>(cell.ch);
    }
    EXPECT_EQ(filled, "         5");
    EXPECT_EQ(rest, "0%        ");

    const Cell label = screen.At(12, 2);
    EXPECT_EQ(label.ch, U'A');
    EXPECT_EQ(label.bg, GetSysColor(COLOR_HIGHLIGHT)) << "the colours WM_CTLCOLOR chose";
    EXPECT_EQ(label.fg, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

TEST_F(Screens, IncrementalRenderDrawsOnlyInvalidWindows) {
    HeadlessScreen screen(dialog);
    screen.Render();
    // Drawn behind the model's back: survives unless its window is drawn again.
    HDC dc = GetDC(dialog);
    // Client column 20, row 0 is screen column 21, row 1, just inside the frame.
    TextOut(dc, 20, 0, "##");
    ReleaseDC(dialog, dc);
    HWND rate = GetDlgItem(dialog, 111);
    SendMessage(rate, WM_SETREDRAW, 0, 0);
    SetDlgItemText(dialog, 111, "2400");
    SetWindowWord(percent, 0, 100);
    // Changing the window word does not mark the bar invalid, so it is done here by hand.
    InvalidateRect(percent, true);
    screen.Render();
    EXPECT_EQ(screen.Lines()[1], "|                    ##        |");
    EXPECT_EQ(screen.Lines()[3], "|  Rate:          1200         |") << "not drawn while redraw is off";
    EXPECT_EQ(screen.Lines()[5], "|          100%                |");

    // The text changed while redraw was off, so the window is invalidated once redraw is on again.
    // UpdateWindow then paints it without a call to Render.
    SendMessage(rate, WM_SETREDRAW, 1, 0);
    InvalidateRect(rate, true);
    UpdateWindow(rate);
    EXPECT_FALSE(IsInvalid(rate));
    EXPECT_EQ(screen.Lines()[3], "|  Rate:          2400         |") << "UpdateWindow drew at once";

    screen.RenderAll();
    EXPECT_EQ(screen.Lines()[1], "|                              |");
}

}  // namespace
}  // namespace plat
