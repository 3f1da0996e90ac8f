/*
 * Drives a multi-line edit control through window messages and checks its text, its notifications
 * and what it draws. The parent window procedure stores the code of each WM_COMMAND in a global
 * list, which SetUp clears. Tests create an edit with the style they need, feed it characters or
 * EM_ messages, then read the text back or render the parent to a headless screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/feedback.h"
#include "platform/headless_screen.h"

namespace plat {
namespace {

// An edit of 12x3 cells inside a frameless parent that records notifications.
std::vector<unsigned> notifications;

intptr_t Parent(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND) notifications.push_back(CommandCode(wParam));
    return DefWindowProc(window, message, wParam, lParam);
}

class Edits : public ::testing::Test {
protected:
    void SetUp() override {
        notifications.clear();
        RegisterClass("EditParent", Parent, 0, nullptr);
        parent = CreateWindow("EditParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 48, 24, nullptr, 0, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        UnregisterClass("EditParent", nullptr);
    }
    // The 48x24 pixels give 12 columns and 3 rows, the size that the wrapping and scrolling
    // expectations rest on.
    HWND Make(uint32_t style) {
        return CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 48, 24, parent, 5, nullptr);
    }
    static void Type(HWND edit, std::u32string_view keys) {
        for (char32_t key : keys) SendMessage(edit, WM_CHAR, key, 0);
    }
    static std::string Text(HWND edit) { return GetWindowText(edit); }
    HWND parent = nullptr;
};

constexpr uint32_t kLog = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_OEMCONVERT | WS_VSCROLL | WS_BORDER;

TEST_F(Edits, TypingInsertsDeletesAndBreaksLines) {
    HWND edit = Make(kLog);
    Type(edit, U"ab\x1\t\r\x2022");
    EXPECT_EQ(Text(edit), "ab\r\n\u2022") << "control characters other than Return are ignored";
    Type(edit, U"\b");
    EXPECT_EQ(Text(edit), "ab\r\n") << "Backspace takes a whole code point";
    Type(edit, U"\b");
    EXPECT_EQ(Text(edit), "ab") << "and a whole line end";
    Type(edit, U"\b\b\b");
    EXPECT_EQ(Text(edit), "") << "nothing to delete is harmless";
    // Four accepted keys (a, b, Return, bullet) and four deletions (bullet, line end, b, a) make
    // 8. The ignored control characters and the last Backspace on empty text send nothing.
    EXPECT_EQ(std::count(notifications.begin(), notifications.end(), EN_CHANGE), 8);

    HWND plain = Make(ES_MULTILINE);
    Type(plain, U"a\rb");
    EXPECT_EQ(Text(plain), "ab") << "Return needs ES_WANTRETURN";
    HWND readOnly = Make(ES_MULTILINE | ES_READONLY);
    Type(readOnly, U"x");
    EXPECT_EQ(Text(readOnly), "");
}

TEST_F(Edits, ReplaceSelectionAppendsWithinTheLimit) {
    HWND edit = Make(kLog);
    SetWindowText(edit, "one\r\ntwo");
    // A selection of -1, -1 puts the caret at the end of the text, so the replacement that follows
    // is an append.
    SendMessage(edit, EM_SETSEL, static_cast<uintptr_t>(-1), -1);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("\r\nthree"));
    EXPECT_EQ(GetEditLines(edit), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);

    SendMessage(edit, EM_SETSEL, 0, 3);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("1"));
    EXPECT_EQ(Text(edit), "1\r\ntwo\r\nthree");
    // Start and end are packed into the low and high 16 bits; both are 1 because "1" took the
    // place of "one".
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), 1 | (1 << 16)) << "the caret follows the insertion";

    // The text holds 13 bytes by now, so 3 remain: room for one bullet, which takes 3 bytes in
    // UTF-8, but not for two.
    SendMessage(edit, EM_LIMITTEXT, 16, 0);
    SendMessage(edit, EM_SETSEL, static_cast<uintptr_t>(-1), -1);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("\u2022\u2022"));
    EXPECT_EQ(Text(edit), "1\r\ntwo\r\nthree\u2022") << "cut at a code point, not inside one";
    const int beeps = BeepCount();
    Type(edit, U"x");
    EXPECT_EQ(BeepCount(), beeps + 1);
    // One for the shortened replacement and one for the refused x.
    EXPECT_EQ(std::count(notifications.begin(), notifications.end(), EN_MAXTEXT), 2);
}

TEST_F(Edits, ScrollsSoTheLastLineStaysVisible) {
    HWND edit = Make(kLog);
    HeadlessScreen screen(parent);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<intptr_t>("first\r\nsecond\r\na line that wraps"));
    screen.Render();
    // The last line breaks after "that", its 11th character, which makes four rows in all; showing
    // the last three pushes "first" out.
    EXPECT_EQ(screen.ScreenText(),
              "second\n"
              "a line that\n"
              "wraps\n");
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    Type(edit, U"\r!");
    screen.Render();
    EXPECT_EQ(screen.ScreenText(),
              "a line that\n"
              "wraps\n"
              "!\n");
    SetWindowText(edit, "top\r\nagain");
    screen.Render();
    EXPECT_EQ(screen.ScreenText(), "top\nagain\n\n") << "new text shows from its start";
}

}  // namespace
}  // namespace plat
