// `zarvane settings` as a person drives it: the host's dialog around the
// real module's page, keys delivered one per turn of the modal loop, the
// INI file read afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "command_line/settings_dialog.h"
#include "golden_grid.h"
#include "screen_layout.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_keys.h"
#include "platform/keyboard.h"
#include "platform/profile.h"
#include "support/temp_dir.h"
#include "module_loading/module_loader.h"

namespace zarvane {
namespace {

using plat::KeyStroke;

// Each turn of the dialog's loop runs the next step; with none left the
// loop gives up (Cancel), as it does when the terminal goes away.
std::deque<std::function<void()>> steps;

bool NextStep() {
    if (steps.empty()) return false;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
    return true;
}

std::function<void()> Press(KeyStroke stroke) {
    return [stroke] { plat::DeliverKeyStroke(stroke); };
}

const char kIni[] =
    "; kept by hand\r\n"
    "[Settings]\r\n"
    "AckWindow=8\r\n"
    "BlockSize=1024\r\n"
    "StatusLogFile=/var/log/zarvane/transfers.log\r\n"
    "MinimalBlocks=0\r\n";

class SettingsDialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZARVANE_MODULE", ZV_DLP_PATH, 1);
        std::string error;
        ASSERT_TRUE(LoadModule(profile.path(), module, error)) << error;
        zv::test::WriteFile(Ini(), kIni);
        plat::SetModalIdleHook(NextStep);
    }
    void TearDown() override {
        plat::SetModalIdleHook({});
        steps.clear();
    }
    std::string Ini() const { return profile / "zarvane.INI"; }
    intptr_t Run(std::deque<std::function<void()>> script) {
        steps = std::move(script);
        plat::HWND shown = nullptr;
        const intptr_t answer = RunSettingsDialog(module, shown);
        EXPECT_TRUE(steps.empty()) << "the dialog ended before its script";
        return answer;
    }
    std::string Setting(const std::string& key) const {
        return plat::GetPrivateProfileString("Settings", key, Ini()).value_or("<none>");
    }
    // The dialog's control with the focus, by id.
    static int Focus() { return plat::GetDlgCtrlID(plat::GetFocus()); }

    zv::test::TempDir profile;
    LoadedModule module;
};

TEST_F(SettingsDialogKeys, GoldenGrids) {
    for (auto [columns, rows] : {std::pair{80, 27}, std::pair{100, 32}}) {
        const std::string name = "settings_" + std::to_string(columns) + "x" + std::to_string(rows);
        Run({[=] {
                 WindowCompositor compositor;
                 ExpectGolden(name, compositor.Compose(columns, rows));
                 CheckDialog(plat::GetActiveWindow());
             },
             Press(KeyStroke::Key(plat::VK_ESCAPE))});
    }
}

TEST_F(SettingsDialogKeys, ReturnSavesFromAnywhereButAButton) {
    // Full streaming by its letter, Minimal Blocks by its plain letter,
    // then Return on a radio button: OK, not another click of the radio.
    EXPECT_EQ(Run({Press(KeyStroke::Alt(U's')), Press(KeyStroke::Char(U'm')), Press(KeyStroke::Key(plat::VK_RETURN))}),
              plat::IDOK);
    EXPECT_EQ(Setting("AckWindow"), "0");
    EXPECT_EQ(Setting("DisableAck"), "1");
    EXPECT_EQ(Setting("MinimalBlocks"), "1");
}

// Alt-A is where a person looks for About, never Save: Save has its own
// letter (v), and neither A nor the About button's letter ends the dialog.
TEST_F(SettingsDialogKeys, SavesOnlyByItsOwnLetter) {
    char32_t saveLetter = 0;
    EXPECT_EQ(Run({[&] { saveLetter = plat::GetMnemonic(plat::GetDlgItem(plat::GetActiveWindow(), plat::IDOK)); },
                   Press(KeyStroke::Alt(U'm')), Press(KeyStroke::Alt(U'a')), Press(KeyStroke::Alt(U'v'))}),
              plat::IDOK);
    EXPECT_EQ(saveLetter, U'v');
    EXPECT_EQ(Setting("MinimalBlocks"), "1");
}

TEST_F(SettingsDialogKeys, EscapeLeavesTheIniFileAsItWas) {
    const std::string before = zv::test::ReadFile(Ini());
    EXPECT_EQ(Run({Press(KeyStroke::Alt(U'm')), Press(KeyStroke::Key(plat::VK_SPACE)), Press(KeyStroke::Alt(U't')),
                   Press(KeyStroke::Char(U'x')), Press(KeyStroke::Key(plat::VK_ESCAPE))}),
              plat::IDCANCEL);
    EXPECT_EQ(zv::test::ReadFile(Ini()), before);
}

TEST_F(SettingsDialogKeys, ReturnOnAButtonPressesThatButton) {
    // Back from the first control to the last, Cancel; Return presses it.
    int focused = 0;
    EXPECT_EQ(Run({Press(KeyStroke::Key(plat::VK_TAB, true)), [&] { focused = Focus(); },
                   Press(KeyStroke::Key(plat::VK_RETURN))}),
              plat::IDCANCEL);
    EXPECT_EQ(focused, plat::IDCANCEL);
}

// A click on a box toggles it, a click on a button presses it.
TEST_F(SettingsDialogKeys, TheMouseClicksBoxesAndButtons) {
    auto clickOn = [](int id) {
        return [id] {
            plat::HWND dialog = plat::GetActiveWindow();
            const ScreenLayout layout = LayOutWindows(80, 27);
            const plat::RECT d = plat::GetWindowRect(dialog);
            const plat::RECT r = plat::GetWindowRect(plat::GetDlgItem(dialog, id));
            WindowCompositor compositor;
            EXPECT_TRUE(compositor.Click(80, 27, layout.windows.back().x + r.left - d.left + 1,
                                         layout.windows.back().y + r.top - d.top))
                << id;
        };
    };
    EXPECT_EQ(Run({clickOn(14651), clickOn(14630), clickOn(plat::IDOK)}), plat::IDOK);
    EXPECT_EQ(Setting("MinimalBlocks"), "1");
    EXPECT_EQ(Setting("AckWindow"), "0");
}

// Every control that takes the focus, and every group, has a letter of its
// own; pressing it reaches the control (or, for a label or group, the
// control it names).
TEST_F(SettingsDialogKeys, EveryControlHasItsOwnLetter) {
    struct Seen {
        int id;
        char32_t letter;
        int focus;
    };
    std::vector<Seen> seen;
    Run({[&] {
             plat::HWND dialog = plat::GetActiveWindow();
             std::vector<char32_t> letters;
             for (plat::HWND control : plat::GetChildren(dialog)) {
                 const char32_t letter = plat::GetMnemonic(control);
                 const bool reachable = plat::GetClassName(control) == "Button" ||
                                        (plat::GetClassName(control) == "Static" &&
                                         plat::GetClassName(plat::GetNextDlgTabItem(dialog, control, false)) == "Edit");
                 if (!reachable) continue;
                 EXPECT_NE(letter, 0u) << "control " << plat::GetDlgCtrlID(control) << " has no letter";
                 EXPECT_EQ(std::ranges::count(letters, letter), 0) << "letter of " << plat::GetDlgCtrlID(control);
                 letters.push_back(letter);
                 if (plat::GetDlgCtrlID(control) == 14660 || plat::GetDlgCtrlID(control) == plat::IDOK ||
                     plat::GetDlgCtrlID(control) == plat::IDCANCEL || letter == 0) {
                     continue;  // these press: About opens a box, OK and Cancel end the dialog
                 }
                 plat::SetFocus(plat::GetDlgItem(dialog, plat::IDOK));
                 plat::DeliverKeyStroke(KeyStroke::Alt(letter));
                 seen.push_back({plat::GetDlgCtrlID(control), letter, Focus()});
             }
         },
         Press(KeyStroke::Key(plat::VK_ESCAPE))});
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        // A group box hands the focus to its first control, a label to its edit.
        if (s.id == 14699 || s.id == 14698 || s.id == 14697 || s.id == 14696 || s.id == 14695 || s.id == 14694 ||
            s.id == 14693) {
            EXPECT_GT(s.focus, s.id - 100) << "group or label " << s.id;
            continue;
        }
        EXPECT_EQ(s.focus, s.id) << "letter " << static_cast<char>(s.letter);
    }
}

}  // namespace
}  // namespace zarvane
