/*
 * Builds one small dialog from a template and checks how its controls, procedure and modal loop
 * work together. The fixture creates the dialog with a procedure that records messages into a
 * global, and the tests then click, type or close and compare what was recorded. The DialogBox
 * test uses a second procedure that ends the dialog in different ways, chosen by the init
 * parameter. As both procedures are free functions, their results travel through globals that must
 * be reset before each run.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/paint.h"

namespace plat {
namespace {

constexpr int kName = 101;
constexpr int kOptionA = 201;
constexpr int kOptionB = 202;
constexpr int kOptionC = 203;
constexpr int kCheck = 301;

// WS_GROUP opens a new group, so A and B exclude each other while C stands alone. The name field
// is the one control with WS_TABSTOP, which makes it the expected first focus although the label
// comes before it.
constexpr ControlTemplate kControls[] = {
    {"Static", "&Name:", -1, 4, 8, 40, 8, SS_LEFT},
    {"Static", "", kName, 48, 8, 80, 8, SS_LEFT | WS_TABSTOP},
    {"Button", "A", kOptionA, 4, 24, 40, 8, BS_AUTORADIOBUTTON | WS_GROUP},
    {"Button", "B", kOptionB, 4, 32, 40, 8, BS_AUTORADIOBUTTON},
    {"Button", "C", kOptionC, 4, 40, 40, 8, BS_AUTORADIOBUTTON | WS_GROUP},
    {"Button", "Log", kCheck, 48, 24, 40, 8, BS_AUTOCHECKBOX | WS_GROUP},
    {"Button", "OK", IDOK, 48, 40, 32, 8, BS_DEFPUSHBUTTON | WS_GROUP},
};
constexpr DialogTemplate kDialog{WS_POPUP | WS_CAPTION, 0, 0, 160, 64, "Test", "Helv", 8, kControls};

// What the dialog procedure saw, in order.
struct Seen {
    int initDialogs = 0;
    HWND initFocus = nullptr;
    intptr_t initParam = 0;
    std::vector<std::string> commands;  // "id/code"
};
Seen seen;
HFONT fontAtInit = nullptr;

intptr_t Recording(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ++seen.initDialogs;
            seen.initFocus = reinterpret_cast<HWND>(wParam);
            seen.initParam = lParam;
            // Asking a control for its font here, rather than after creation, is what proves that
            // fonts are sent before WM_INITDIALOG.
            fontAtInit = reinterpret_cast<HFONT>(SendDlgItemMessage(dialog, kOptionB, WM_GETFONT, 0, 0));
            SetDlgItemText(dialog, kName, "zarvane.zip");
            return 1;
        case WM_COMMAND:
            seen.commands.push_back(std::to_string(CommandId(wParam)) + "/" + std::to_string(CommandCode(wParam)));
            // The Cancel that comes from WM_CLOSE has no control with its id in this template, so
            // both sides are null then.
            EXPECT_EQ(GetDlgItem(dialog, CommandId(wParam)), reinterpret_cast<HWND>(lParam));
            return 1;
        default:
            return 0;
    }
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before CreateDialog, which sends WM_INITDIALOG while it runs; a later reset
        // would wipe that record.
        seen = {};
        dialog = CreateDialog(nullptr, kDialog, nullptr, Recording, 77);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog); }
    HWND dialog = nullptr;
};

TEST_F(Dialogs, TemplateBuildsControlsSendsFontsAndInitialisesOnce) {
    EXPECT_EQ(GetWindowText(dialog), "Test");
    EXPECT_EQ(GetChildren(dialog).size(), std::size(kControls));
    EXPECT_EQ(GetClassName(GetDlgItem(dialog, kCheck)), "Button");
    EXPECT_EQ(GetDlgItemText(dialog, kName), "zarvane.zip");
    EXPECT_EQ(GetParent(GetDlgItem(dialog, kName)), dialog);

    EXPECT_EQ(seen.initDialogs, 1);
    EXPECT_EQ(seen.initParam, 77);
    EXPECT_EQ(seen.initFocus, GetDlgItem(dialog, kName)) << "the first tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kName)) << "WM_INITDIALOG answered true";
    EXPECT_EQ(GetFontFaceName(fontAtInit), "Helv") << "controls had their font before WM_INITDIALOG";
    EXPECT_EQ(SendMessage(dialog, WM_GETFONT, 0, 0), reinterpret_cast<intptr_t>(fontAtInit));
    EXPECT_EQ(SendDlgItemMessage(dialog, kName, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Dialogs, ButtonsNotifyTheDialogWhenClicked) {
    ClickButton(GetDlgItem(dialog, IDOK));
    SendDlgItemMessage(dialog, kCheck, WM_CHAR, ' ', 0);
    EnableWindow(GetDlgItem(dialog, IDOK), false);
    ClickButton(GetDlgItem(dialog, IDOK));
    SendMessage(dialog, WM_CLOSE, 0, 0);
    // The entries are the OK click, the space typed at the check box and the Cancel from WM_CLOSE,
    // in that order; code 0 is a click.
    EXPECT_EQ(seen.commands, (std::vector<std::string>{"1/0", "301/0", "2/0"}))
        << "a disabled button ignores clicks; closing the dialog is a Cancel";
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(Dialogs, AutoButtonsCheckThemselvesWithinTheirGroup) {
    // One digit per button in the order A, B, C, Log, so "0110" means B and C are checked.
    auto state = [&] {
        std::string s;
        for (int id : {kOptionA, kOptionB, kOptionC, kCheck}) s += std::to_string(IsDlgButtonChecked(dialog, id));
        return s;
    };
    EXPECT_EQ(state(), "0000");
    ClickButton(GetDlgItem(dialog, kOptionA));
    EXPECT_EQ(state(), "1000");
    ClickButton(GetDlgItem(dialog, kOptionB));
    EXPECT_EQ(state(), "0100");
    ClickButton(GetDlgItem(dialog, kOptionC));
    EXPECT_EQ(state(), "0110") << "C starts a group of its own";
    ClickButton(GetDlgItem(dialog, kCheck));
    EXPECT_EQ(state(), "0111");
    ClickButton(GetDlgItem(dialog, kCheck));
    EXPECT_EQ(state(), "0110");

    // This call goes by the id range 201 to 203 and not by groups, so it clears both B and C:
    // "0110" becomes "1000".
    CheckRadioButton(dialog, kOptionA, kOptionC, kOptionA);
    EXPECT_EQ(state(), "1000");
    CheckDlgButton(dialog, kCheck, BST_CHECKED);
    EXPECT_EQ(state(), "1001");
    EXPECT_EQ(seen.commands.size(), 5u) << "only clicks notify";
}

// DialogBox: the proc ends the dialog from a posted message, or never.
int destroyedDialogs = 0;
intptr_t EndsOnUser(HWND dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Posted, not sent, so that it waits in the queue until the modal loop runs; the
            // parameter 2 covers ending before that loop has started.
            if (lParam == 1) PostMessage(dialog, WM_USER, 0, 0);
            if (lParam == 2) EndDialog(dialog, 99);
            return 1;
        case WM_USER:
            ClickButton(GetDlgItem(dialog, IDOK));
            return 1;
        case WM_COMMAND:
            if (CommandId(wParam) == IDOK) EndDialog(dialog, 42);
            return 1;
        case WM_DESTROY:
            ++destroyedDialogs;
            return 0;
        default:
            return 0;
    }
}

TEST(DialogBoxes, RunUntilEndedThenDestroyTheDialogAndEnableTheOwner) {
    HWND owner = CreateWindow("Static", "owner", WS_POPUP, 0, 0, 40, 8, nullptr, 0, nullptr);
    struct Case {
        intptr_t initParam;
        intptr_t result;
    };
    // With parameter 0 nothing ends the dialog. The queue runs dry with no idle hook installed,
    // and DialogBox is expected to give up with IDCANCEL instead of hanging.
    for (const Case c : {Case{1, 42}, Case{2, 99}, Case{0, IDCANCEL}}) {
        SCOPED_TRACE(c.initParam);
        destroyedDialogs = 0;
        EXPECT_EQ(DialogBox(nullptr, kDialog, owner, EndsOnUser, c.initParam), c.result);
        EXPECT_EQ(destroyedDialogs, 1);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }

    int idleCalls = 0;
    // Returning true keeps the modal loop waiting. The third call finds the dialog through the
    // focused control and posts the message that leads to 42; the bound of 5 ends the loop should
    // that message have no effect.
    SetModalIdleHook([&] {
        ++idleCalls;
        if (idleCalls == 3) PostMessage(GetFocus() ? GetParent(GetFocus()) : nullptr, WM_USER, 0, 0);
        return idleCalls < 5;
    });
    EXPECT_EQ(DialogBox(nullptr, kDialog, owner, EndsOnUser, 0), 42) << "the host's input arrived while idle";
    EXPECT_EQ(idleCalls, 3);
    // The hook holds a reference to a local counter, so it has to go before this test returns.
    SetModalIdleHook({});
    DestroyWindow(owner);
}

}  // namespace
}  // namespace plat
