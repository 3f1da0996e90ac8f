/*
 * Runs ShowMessageBoxDialog without a terminal: a hook called from the box's modal loop plays
 * scripted strokes, and the tests check the answer returned. On its first turn the hook also
 * composes the screen, while the box is up and no stroke has reached it. The script and the
 * captured frame are globals shared by hook and tests, so the script must be filled before the box
 * is shown.
 */
#include "message_box_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "window_compositor.h"

namespace zarvane {
namespace {

// Each turn of the box's modal loop delivers the next stroke; with none
// left the loop gives up, as it does when the terminal goes away.
std::deque<plat::KeyStroke> script;
std::vector<std::string> firstFrame;

bool NextStroke() {
    // Captured once per test, since SetUp empties it and a stroke delivered below may already
    // close the box. The 72x13 size is the one the expected grid is drawn for.
    if (firstFrame.empty()) {
        WindowCompositor compositor;
        const TerminalFrame frame = compositor.Compose(72, 13);
        for (int y = 0; y < frame.height; ++y) firstFrame.push_back(frame.RowText(y));
    }
    // False makes the modal loop give up, which is how the case with no strokes gets its Cancel.
    if (script.empty()) return false;
    plat::DeliverKeyStroke(script.front());
    script.pop_front();
    return true;
}

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        firstFrame.clear();
        plat::SetModalIdleHook(NextStroke);
    }
    // The empty hook keeps later modal loops in this process from calling NextStroke.
    void TearDown() override { plat::SetModalIdleHook({}); }
    static int Show(unsigned style, std::deque<plat::KeyStroke> strokes) {
        script = std::move(strokes);
        return ShowMessageBoxDialog({nullptr, "Text", "Caption", style});
    }
};

TEST_F(MessageBoxes, KeysChooseTheAnswer) {
    using plat::KeyStroke;
    struct Case {
        const char* name;
        unsigned style;
        std::deque<KeyStroke> strokes;
        int answer;
    };
    const Case cases[] = {
        {"Return takes the first button", plat::MB_OKCANCEL, {KeyStroke::Key(plat::VK_RETURN)}, plat::IDOK},
        {"Tab then Return the second", plat::MB_OKCANCEL,
         {KeyStroke::Key(plat::VK_TAB), KeyStroke::Key(plat::VK_RETURN)}, plat::IDCANCEL},
        {"Escape cancels", plat::MB_OKCANCEL, {KeyStroke::Key(plat::VK_ESCAPE)}, plat::IDCANCEL},
        {"Escape on a box with only OK is OK", plat::MB_OK, {KeyStroke::Key(plat::VK_ESCAPE)}, plat::IDOK},
        {"a mnemonic presses its button", plat::MB_YESNO, {KeyStroke::Alt(U'n')}, plat::IDNO},
        {"a box without Cancel ignores Escape", plat::MB_YESNO,
         {KeyStroke::Key(plat::VK_ESCAPE), KeyStroke::Char(U'n')}, plat::IDNO},
        {"giving up answers Cancel", plat::MB_RETRYCANCEL, {}, plat::IDCANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(c.style, c.strokes), c.answer) << c.name;
        // Strokes left over mean the box closed too early: if Escape ended the Yes/No box, the n
        // after it would still be here.
        EXPECT_TRUE(script.empty()) << c.name;
        EXPECT_TRUE(plat::GetTopLevelWindows().empty()) << c.name << ": the box is gone";
    }
}

TEST_F(MessageBoxes, TheBoxIsCentredFramedAndWrapsLongText) {
    std::string text = "Line one\n";
    // Twelve words with blanks between take 12 * 4 + 11 = 59 cells; the thirteenth would make 64,
    // over the limit of 60, so it wraps. With two blanks and a border on each side the box is 65
    // wide, and 72 - 65 = 7 leaves three columns at the left.
    for (int i = 0; i < 13; ++i) text += "word ";
    script = {plat::KeyStroke::Key(plat::VK_ESCAPE)};
    ShowMessageBoxDialog({nullptr, text, "ERROR", plat::MB_OKCANCEL});
    const std::vector<std::string> expected = {
        "",
        "",
        "   +- ERROR -------------------------------------------------------+",
        "   |                                                               |",
        "   |  Line one                                                     |",
        "   |  word word word word word word word word word word word word  |",
        "   |  word                                                         |",
        "   |                                                               |",
        "   |                      [ OK ]  [ Cancel ]                       |",
        "   |                                                               |",
        "   +---------------------------------------------------------------+",
        "",
        "",
    };
    EXPECT_EQ(firstFrame, expected) << "lines break at blanks after at most 60 cells";
}

}  // namespace
}  // namespace zarvane
