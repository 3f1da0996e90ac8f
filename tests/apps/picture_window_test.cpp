/*
 * Feeds a GIF byte by byte to a GifViewer and checks what a PictureWindow built on that viewer
 * draws into a frame in memory, so no real terminal is needed. The order within a test is Start
 * and Byte on the viewer, Follow on the window, then Draw. Follow is handed its time, which lets
 * the tests step over the redraw limit without sleeping. A separate table test checks how
 * PlacePanel divides a terminal between the panel and the windows.
 */
#include "pictures/picture_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_maker.h"
#include "support/temp_dir.h"

namespace {

using zarvane::GifViewer;
using zarvane::GifViewerOptions;
using zarvane::kTerminalDefaultColour;
using zarvane::PanelPlacement;
using zarvane::PictureWindow;
using zarvane::PlacePanel;
using zarvane::TerminalFrame;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr int kColumns = 40;
constexpr int kRows = 12;

// A default-coloured glyph does not count, while a blank cell with a coloured background does.
bool Coloured(const TerminalFrame& frame, int y) {
    for (int x = 0; x < frame.width; ++x) {
        const plat::Cell cell = frame.At(x, y);
        if (cell.fg != kTerminalDefaultColour || cell.bg != kTerminalDefaultColour) return true;
    }
    return false;
}

class PictureWindowTest : public testing::Test {
protected:
    // The range excludes `to`. A failed ASSERT_TRUE leaves only this helper, not the calling test;
    // the message gives the index of the refused byte.
    void Feed(const Bytes& bytes, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) ASSERT_TRUE(viewer.Byte(bytes[i])) << i;
    }
    // A new frame for each call, so nothing from an earlier drawing can be left in the cells a
    // test looks at.
    TerminalFrame Drawn() {
        TerminalFrame frame(kColumns, kRows);
        window.Draw(frame, 0, 0, kColumns, kRows, 16);
        return frame;
    }
    // The last row of the frame that shows the picture.
    static int LastPictureRow(const TerminalFrame& frame) {
        // The result stays 0, the title's row, when no row below it shows anything.
        int last = 0;
        for (int y = 1; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                if (frame.At(x, y).ch != U' ' || Coloured(frame, y)) last = y;
            }
        }
        return last;
    }

    zv::test::TempDir dir;
    // Must stay declared before the window, which is constructed from it: members are initialised
    // in the order of their declaration.
    GifViewer viewer{GifViewerOptions{}};
    PictureWindow window{viewer};
    PictureWindow::Clock::time_point start = PictureWindow::Clock::now();
};

TEST_F(PictureWindowTest, PictureGrowsAsItsBytesArriveAtMostFourTimesASecond) {
    const Bytes gif = zv::test::MakeBandedGif(40, 32);
    // 13 + 768 = 781 bytes: a GIF's signature and screen descriptor, then 256 colours of three
    // bytes. Halving only what follows them makes the split fall after the colours, so that some
    // rows can already be drawn.
    const size_t colours = 13 + 3 * 256;
    const size_t half = colours + (gif.size() - colours) / 2;
    EXPECT_FALSE(window.Wanted());
    viewer.Start("PIC.GIF", dir.path());
    Feed(gif, 0, half);
    window.Follow(start);
    ASSERT_TRUE(window.showing());
    const TerminalFrame halfFrame = Drawn();
    EXPECT_EQ(halfFrame.RowText(0).rfind("PIC.GIF 40 x 32, ", 0), 0u) << halfFrame.RowText(0);
    EXPECT_NE(halfFrame.RowText(0).find("rows arrived"), std::string::npos) << halfFrame.RowText(0);
    EXPECT_TRUE(Coloured(halfFrame, 1));
    const int halfRows = LastPictureRow(halfFrame);

    Feed(gif, half, gif.size());
    EXPECT_FALSE(viewer.active());   // the picture is complete, and saved
    // The viewer has the whole picture by now, but 100 ms after the first decoding the window must
    // still show the half. The call at 300 ms is past the quarter second and brings in the rest.
    window.Follow(start + 100ms);
    EXPECT_EQ(LastPictureRow(Drawn()), halfRows) << "decoded again within a quarter second";
    window.Follow(start + 300ms);
    const TerminalFrame whole = Drawn();
    // Compared in full, because the comma and the count of arrived rows must be gone once the
    // picture is complete.
    EXPECT_EQ(whole.RowText(0), "PIC.GIF 40 x 32");
    EXPECT_GT(LastPictureRow(whole), halfRows);
    EXPECT_TRUE(Coloured(whole, LastPictureRow(whole)));

    window.AskForKey();
    EXPECT_EQ(Drawn().RowText(kRows - 1), "Press a key to close");
}

TEST_F(PictureWindowTest, PictureThatCannotBeDecodedIsNotShown) {
    // A GIF signature and a logical screen of 0 x 0 pixels.
    const Bytes bad = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0x2C};
    viewer.Start("BAD.GIF", dir.path());
    // The signature is right, so the viewer accepts each of these bytes; that there is no picture
    // to show comes out only in Follow.
    Feed(bad, 0, bad.size());
    window.Follow(start);
    EXPECT_FALSE(window.showing());
    // What is not a GIF at all is refused by the viewer, and nothing is left.
    viewer.Start("PNG.GIF", dir.path());
    EXPECT_FALSE(viewer.Byte(0x89));
    // A full second later, so the limit on redrawing cannot be the reason that nothing is shown.
    window.Follow(start + 1s);
    EXPECT_FALSE(window.showing());
}

// At 120 columns the windows take 79 and a blank one follows, so the panel starts at 80 and gets
// 40. At 94 only 14 would be left beside them, which is too few, and 40 rows leave 40 - 27 = 13
// below. With 31 rows just 4 are left, and the panel is not placed.
TEST(PlacePanelTest, BesideTheWindowsElseBelowElseNowhere) {
    using Where = PanelPlacement::Where;
    struct Case {
        int columns, rows, windowsWidth, windowsHeight;
        Where where;
        int x, y, panelColumns, panelRows;
    };
    // The windows get what the panel leaves, the blank column or row included.
    const Case cases[] = {
        {120, 30, 79, 26, Where::Beside, 80, 0, 40, 30},
        {96, 30, 79, 26, Where::Beside, 80, 0, 16, 30},
        {94, 40, 79, 26, Where::Below, 0, 27, 94, 13},
        {94, 31, 79, 26, Where::Nowhere, 0, 0, 0, 0},
        {80, 24, 0, 0, Where::Beside, 0, 0, 80, 24},   // no windows: the whole terminal
        {70, 30, 79, 26, Where::Nowhere, 0, 0, 0, 0},   // the windows do not fit either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        const PanelPlacement place = PlacePanel(c.columns, c.rows, c.windowsWidth, c.windowsHeight);
        EXPECT_EQ(place.where, c.where);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
        EXPECT_EQ(place.columns, c.panelColumns);
        EXPECT_EQ(place.rows, c.panelRows);
        // The panel's origin is also the size of the windows' share: a panel at x = 80 leaves them
        // columns 0 to 79, and with no windows both are 0.
        if (c.where == Where::Beside) {
            EXPECT_EQ(place.windowsColumns, c.x);
        }
        if (c.where == Where::Below) {
            EXPECT_EQ(place.windowsRows, c.y);
        }
    }
}

}  // namespace
