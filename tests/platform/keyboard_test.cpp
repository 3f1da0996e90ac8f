/*
 * Feeds key strokes to real dialogs and checks where the focus goes, which buttons report a click,
 * what the edits contain and what is drawn. Strokes pass through DeliverKeyStroke, which picks the
 * window and either handles the key as dialog navigation or hands it to the focused control. The
 * dialog procedures record clicks in the shared vector commands, and the notes box's key messages
 * go to notesKeys; the fixture empties both before each test. Most tests start with the focus on
 * the name edit, the first tab stop.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/caret.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_keys.h"
#include "platform/headless_screen.h"

namespace plat {
namespace {

// The ids double as the expected values: focus and clicks are both compared by id.
constexpr int kName = 101;
constexpr int kSlow = 102;
constexpr int kFast = 103;
constexpr int kLog = 104;
constexpr int kChat = 105;
constexpr int kNotes = 106;

// Tab order: Name, Slow (its group: Slow, Fast), Log, OK, Cancel, Chat.
constexpr ControlTemplate kControls[] = {
    {"Static", "&Name:", -1, 4, 0, 24, 8, SS_LEFT},
    {"Edit", "", kName, 32, 0, 60, 8, ES_AUTOHSCROLL | WS_TABSTOP},
    {"Button", "Speed", -1, 0, 8, 96, 32, BS_GROUPBOX | WS_GROUP},
    {"Button", "&Slow", kSlow, 8, 16, 40, 8, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"Button", "&Fast", kFast, 8, 24, 40, 8, BS_AUTORADIOBUTTON},
    {"Button", "&Log", kLog, 8, 40, 40, 8, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
    {"Button", "OK", IDOK, 0, 56, 24, 8, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {"Button", "Cancel", IDCANCEL, 28, 56, 40, 8, BS_PUSHBUTTON | WS_TABSTOP},
    {"Button", "&Chat", kChat, 72, 56, 32, 8, BS_PUSHBUTTON | WS_TABSTOP},
};
// WS_GROUP starts a group that runs up to the next control with that style, so OK, Cancel and Chat
// form one group and Log is alone in its own.
constexpr DialogTemplate kDialog{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 112, 80, "Keys", "", 0, kControls};

// A second window that does not take the focus when it opens, as the chat
// window does; its notes box keeps Return and Escape.
constexpr ControlTemplate kNotesControls[] = {
    {"Edit", "", kNotes, 0, 0, 80, 24, ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP},
    {"Button", "&End", kChat, 0, 32, 40, 8, BS_PUSHBUTTON | WS_TABSTOP},
};
// Its button reuses the id kChat, so a click on it is recorded as kChat although it is a different
// window.
constexpr DialogTemplate kNotesDialog{WS_POPUP | WS_VISIBLE | WS_CAPTION, 40, 40, 96, 64, "Notes", "", 0,
                                      kNotesControls};

std::vector<int> commands;  // the buttons clicked, in order
std::vector<uintptr_t> notesKeys;  // WM_KEYDOWN the notes box saw

// Returning 1 for WM_INITDIALOG lets the dialog set the focus to its first tab stop. Edits send
// WM_COMMAND as well, so the notification code is tested and typing adds nothing to commands.
// Nothing here closes the dialog, so one test can send OK and Cancel several times.
intptr_t Recording(HWND, unsigned message, uintptr_t wParam, intptr_t) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND && CommandCode(wParam) == BN_CLICKED) commands.push_back(CommandId(wParam));
    return message == WM_COMMAND;
}

// Returning 0 for WM_INITDIALOG leaves the focus where it was; the other messages are recorded as
// usual.
intptr_t NoFocus(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return message == WM_INITDIALOG ? 0 : Recording(dialog, message, wParam, lParam);
}

// The procedure that SetWindowProc replaced. WatchingNotes passes every message on to it, so the
// box goes on editing while its keys are noted.
WNDPROC editProc = nullptr;
intptr_t WatchingNotes(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_KEYDOWN) notesKeys.push_back(wParam);
    return CallWindowProc(editProc, window, message, wParam, lParam);
}

// A failed ASSERT leaves this helper and skips its remaining strokes, but the calling test carries
// on.
void Press(std::initializer_list<KeyStroke> strokes) {
    for (const KeyStroke& stroke : strokes) ASSERT_TRUE(DeliverKeyStroke(stroke));
}

// Each code point is sent as a character stroke of its own. A '\r' still reaches the control as a
// VK_RETURN key message, which the notes test relies on.
void Type(std::u32string_view text) {
    for (char32_t c : text) Press({KeyStroke::Char(c)});
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        notesKeys.clear();
        dialog = CreateDialog(nullptr, kDialog, nullptr, Recording);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(GetFocus(), Item(kName)) << "the first tab stop";
    }
    void TearDown() override { DestroyWindow(dialog); }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // Gives 0 when nothing has the focus, an id no control here uses.
    int FocusId() const { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
    HWND dialog = nullptr;
};

TEST_F(Keyboard, TabVisitsTheUsableTabStopsInOrder) {
    const KeyStroke tab = KeyStroke::Key(VK_TAB);
    const KeyStroke back = KeyStroke::Key(VK_TAB, true);
    std::vector<int> visited;
    // Six tab stops, so the sixth Tab returns to Name, where it began. No radio button is checked
    // yet, so the group is entered at Slow.
    for (int i = 0; i < 6; ++i) {
        Press({tab});
        visited.push_back(FocusId());
    }
    EXPECT_EQ(visited, (std::vector<int>{kSlow, kLog, IDOK, IDCANCEL, kChat, kName}));

    EnableWindow(Item(kLog), false);
    ShowWindow(Item(IDOK), SW_HIDE);
    // Fast has no WS_TABSTOP of its own and is still reached, because it is the checked one. From
    // Name the strokes go to Fast, past Log and OK to Cancel, back to Fast, back to Name, and
    // around the start to Chat.
    CheckRadioButton(dialog, kSlow, kFast, kFast);
    visited.clear();
    for (const KeyStroke& stroke : {tab, tab, back, back, back}) {
        Press({stroke});
        visited.push_back(FocusId());
    }
    EXPECT_EQ(visited, (std::vector<int>{kFast, IDCANCEL, kFast, kName, kChat}))
        << "disabled and hidden controls are skipped; a radio group is entered at its checked button";
    EXPECT_TRUE(commands.empty()) << "moving the focus presses nothing";
}

TEST_F(Keyboard, ArrowsMoveWithinTheGroupAndSelectRadioButtons) {
    SetFocus(Item(kSlow));
    // Down and Right step forward, Left and Up step back. In the radio group the step also checks
    // the button it lands on and clears the other.
    Press({KeyStroke::Key(VK_DOWN)});
    EXPECT_EQ(FocusId(), kFast);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFast), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSlow), BST_UNCHECKED);
    Press({KeyStroke::Key(VK_RIGHT)});
    EXPECT_EQ(FocusId(), kSlow) << "around the group's end; the group box is only a label";
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSlow), BST_CHECKED);

    SetFocus(Item(IDCANCEL));
    Press({KeyStroke::Key(VK_LEFT)});
    EXPECT_EQ(FocusId(), IDOK);
    // Up acts as Shift+Tab here and enters the radio group at Slow, which the step above left
    // checked.
    SetFocus(Item(kLog));
    Press({KeyStroke::Key(VK_UP)});
    EXPECT_EQ(FocusId(), kSlow) << "alone in its group, the check box passes the arrows on as Tab";

    SetFocus(Item(kName));
    // After "ab" the Left key puts the caret between the letters, so the x lands there.
    Press({KeyStroke::Char(U'a'), KeyStroke::Char(U'b'), KeyStroke::Key(VK_LEFT), KeyStroke::Char(U'x')});
    EXPECT_EQ(FocusId(), kName) << "an edit keeps the arrows";
    EXPECT_EQ(GetWindowText(Item(kName)), "axb");
}

TEST_F(Keyboard, MnemonicsPressButtonsToggleChecksAndFollowLabels) {
    SetFocus(Item(IDCANCEL));
    Press({KeyStroke::Alt(U'l')});
    EXPECT_EQ(FocusId(), kLog);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLog), BST_CHECKED);
    // Cancel begins with C too, but its label does not mark that letter; Chat's does, so Chat is
    // the one pressed.
    Press({KeyStroke::Alt(U'C')});
    EXPECT_EQ(commands, (std::vector<int>{kLog, kChat})) << "letters compare without case";
    EXPECT_EQ(FocusId(), kLog) << "a push button is pressed where it is";

    Press({KeyStroke::Char(U'f')});
    EXPECT_EQ(FocusId(), kFast) << "without Alt too, while the focus takes no characters";
    Press({KeyStroke::Alt(U'n')});
    EXPECT_EQ(FocusId(), kName) << "a label hands the focus to the control after it";
    // The plain c would press Chat if the edit did not take characters.
    Press({KeyStroke::Char(U'c'), KeyStroke::Alt(U'q')});
    EXPECT_EQ(GetWindowText(Item(kName)), "c") << "an edit takes the letter; an unknown mnemonic types nothing";
    // The third click is Fast's, from the plain f; the label, the typed letter and the unknown
    // mnemonic add none.
    EXPECT_EQ(commands.size(), 3u);
}

TEST_F(Keyboard, EditingKeysMoveTheCaretAndChangeTheText) {
    Type(U"abc\u00e9");
    EXPECT_EQ(GetCaretPosition().window, Item(kName));
    // The caret counts characters, not bytes: the text is 4 characters but 5 bytes in UTF-8.
    EXPECT_EQ(GetCaretPosition().x, 4);
    // From 4 the caret goes to 2, and Backspace removes the b before it. Home and Delete then
    // remove the a, and End puts the caret at 2, so the d brings it to 3.
    Press({KeyStroke::Key(VK_LEFT), KeyStroke::Key(VK_LEFT), KeyStroke::Key(VK_BACK)});
    EXPECT_EQ(GetWindowText(Item(kName)), "ac\u00e9");
    Press({KeyStroke::Key(VK_HOME), KeyStroke::Key(VK_DELETE), KeyStroke::Key(VK_END)});
    Type(U"d");
    EXPECT_EQ(GetWindowText(Item(kName)), "c\u00e9d");
    EXPECT_EQ(GetCaretPosition().x, 3);

    Press({KeyStroke::Key(VK_TAB)});
    EXPECT_EQ(GetCaretPosition().window, nullptr) << "the caret leaves with the focus";
}

TEST_F(Keyboard, ReturnSpaceAndEscapeActOnTheDialog) {
    Press({KeyStroke::Key(VK_RETURN)});
    SetFocus(Item(IDCANCEL));
    Press({KeyStroke::Key(VK_RETURN)});
    SetFocus(Item(kLog));
    Press({KeyStroke::Char(U' '), KeyStroke::Key(VK_RETURN)});
    Press({KeyStroke::Key(VK_ESCAPE)});
    EXPECT_EQ(commands, (std::vector<int>{IDOK, IDCANCEL, kLog, IDOK, IDCANCEL}))
        << "Return in an edit presses the default button, on a push button that button; Space toggles a "
           "check box, Return there presses the default button; Escape cancels";
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLog), BST_CHECKED);
}

TEST_F(Keyboard, KeysGoToTheTopmostWindowAndTheFocusComesBack) {
    // From Name over Slow to Log, so that the focus to be restored later is not the first tab
    // stop.
    Press({KeyStroke::Key(VK_TAB), KeyStroke::Key(VK_TAB)});
    ASSERT_EQ(FocusId(), kLog);
    HWND notes = CreateDialog(nullptr, kNotesDialog, dialog, NoFocus);
    ASSERT_NE(notes, nullptr);
    HWND box = GetDlgItem(notes, kNotes);
    // Installed after the dialog exists and before any stroke is sent, so notesKeys sees every key
    // the box gets.
    editProc = SetWindowProc(box, WatchingNotes);
    EXPECT_EQ(GetActiveWindow(), notes);
    EXPECT_EQ(GetFocus(), Item(kLog)) << "the window opened without taking the focus";

    Type(U"hi\r");
    // Escape stays in the box, Tab moves on to the End button before the box sees it, and Alt+E
    // presses that button.
    Press({KeyStroke::Key(VK_ESCAPE), KeyStroke::Key(VK_TAB), KeyStroke::Alt(U'e')});
    EXPECT_EQ(GetWindowText(box), "hi\r\n") << "typing reaches the topmost window's first tab stop";
    EXPECT_EQ(notesKeys, (std::vector<uintptr_t>{VK_RETURN, VK_ESCAPE})) << "the box keeps Return and Escape";
    EXPECT_EQ(commands, (std::vector<int>{kChat})) << "Tab and Alt+E stay in the top window";

    BringWindowToTop(dialog);
    EXPECT_EQ(GetTopLevelWindows().back(), notes) << "an owned window stays above its owner";
    DestroyWindow(notes);
    // The space goes to the restored focus and toggles Log, which proves that keys arrive there
    // again.
    Press({KeyStroke::Char(U' ')});
    EXPECT_EQ(FocusId(), kLog) << "back where it was before the other window came";
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLog), BST_CHECKED);

    // With its one remaining top-level window disabled there is no active window, so the stroke is
    // refused and DeliverKeyStroke says so.
    EnableWindow(dialog, false);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(DeliverKeyStroke(KeyStroke::Char(U'x')));
    EnableWindow(dialog, true);
}

TEST_F(Keyboard, TheFocusedButtonIsDrawnHighlighted) {
    HeadlessScreen screen(dialog);
    SetFocus(Item(IDCANCEL));
    screen.Render();
    const RECT cancel = GetWindowRect(Item(IDCANCEL));
    const RECT ok = GetWindowRect(Item(IDOK));
    EXPECT_EQ(screen.At(cancel.left + 2, cancel.top).bg, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(screen.At(ok.left + 1, ok.top).bg, GetSysColor(COLOR_WINDOW));
    Press({KeyStroke::Key(VK_LEFT)});
    // Render draws only invalid windows, so this also shows that a focus change invalidates both
    // the button left and the button entered.
    screen.Render();
    EXPECT_EQ(screen.At(cancel.left + 2, cancel.top).bg, GetSysColor(COLOR_WINDOW)) << "drawn again without focus";
    EXPECT_EQ(screen.At(ok.left + 1, ok.top).bg, GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(Keyboard, EachLetterIsDrawnUnderlinedOnItsLabel) {
    HeadlessScreen screen(dialog);
    screen.Render();
    // Marked letters where the '&' was; given ones on the first letter of
    // a word that has them (Speed's S is Slow's, OK's O is free, Cancel's
    // C is Chat's), so each label shows one letter, the one that reaches it.
    std::u32string underlined;
    // Row by row, left to right: Name, Speed, Slow, Fast and Log each on a row of their own, then
    // OK, Cancel and Chat side by side.
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width(); ++x) {
            if (screen.At(x, y).underline) underlined += screen.At(x, y).ch;
        }
    }
    EXPECT_EQ(underlined, U"NpSFLOaC");
    EXPECT_EQ(GetMnemonic(Item(IDCANCEL)), U'a');
}

}  // namespace
}  // namespace plat
