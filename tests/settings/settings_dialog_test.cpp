// The settings dialog: filled from the INI file, read back into it.

#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/profile.h"
#include "zarvane/dialog_templates.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

// Drives the settings dialog without a user: a dialog is built from the module's template,
// InitDlgItems sets its controls, and GetDlgItems turns the controls back into keys. The tests
// look at both ends, the controls by their numeric ids and the INI file through Key. This
// procedure ignores its messages, so the module's own functions have to be called directly.
intptr_t HostDialogProc(plat::HWND, unsigned, uintptr_t, intptr_t) { return 0; }

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = plat::CreateDialog(nullptr, SettingsDialogTemplate(), nullptr, &HostDialogProc);
        ASSERT_NE(dialog, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the dialog goes while the harness still
    // exists.
    void TearDown() override { plat::DestroyWindow(dialog); }
    bool Checked(int id) { return plat::IsDlgButtonChecked(dialog, id) == plat::BST_CHECKED; }
    // Reads the file afresh at each call. The optional keeps a missing key apart from one with an
    // empty value.
    std::optional<std::string> Key(const std::string& key) {
        return plat::GetPrivateProfileString("Settings", key, h.iniPath());
    }
    ModuleHarness h;
    plat::HWND dialog = nullptr;
};

TEST_F(SettingsDialogTest, RoundTripsThroughTheIniFile) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> ini;
        int crash, block, window;
        std::vector<std::pair<const char*, const char*>> saved;
    };
    // A value without a button of its own does not survive the trip: BlockSize 1500 checks 14621
    // and is saved as 1024, and AckWindow 6 checks 14632 and is saved as 8. The last row holds
    // keys that must come through unchanged.
    const Case cases[] = {
        {{{"CrashRecovery", "0"}, {"AllowOverwrite", "1"}, {"KeepAborted", "1"}},
         14612, 14621, 14632, {{"KeepAborted", "0"}, {"AllowOverwrite", "1"}}},
        {{{"BlockSize", "1500"}}, 14610, 14621, 14632, {{"BlockSize", "1024"}}},
        {{{"AckWindow", "6"}}, 14610, 14621, 14632, {{"AckWindow", "8"}}},
        {{{"AckWindow", "0"}, {"DisableAck", "0"}}, 14610, 14621, 14633, {{"AckWindow", "4"}}},
        {{{"CrashRecovery", "1"}, {"BlockSize", "4096"}, {"DisableAck", "1"}}, 14611, 14623, 14630,
         {{"AckWindow", "0"}, {"DisableAck", "1"}, {"KeepAborted", "1"}, {"BlockSize", "4096"}}},
        {{{"Debug", "3"}, {"MaxError", "7"}, {"CodeSubstitution", "0"}}, 14610, 14621, 14632,
         {{"Debug", "3"}, {"MaxError", "7"}, {"CodeSubstitution", "0"}}},
    };
    for (const Case& c : cases) {
        // Keys left by the row before would otherwise still be read, such as its BlockSize in a
        // row that sets none.
        std::remove(h.iniPath().c_str());
        for (auto [key, value] : c.ini) h.SetSetting(key, value);
        InitDlgItems(h.module, dialog);
        EXPECT_TRUE(Checked(c.crash)) << c.crash;
        EXPECT_TRUE(Checked(c.block)) << c.block;
        EXPECT_TRUE(Checked(c.window)) << c.window;
        EXPECT_EQ(GetDlgItems(h.module, dialog), 1);
        for (auto [key, value] : c.saved) EXPECT_EQ(Key(key), std::optional<std::string>(value)) << key;
    }
}

TEST_F(SettingsDialogTest, TextsAndInvertedCheckBoxes) {
    h.SetSetting("StatusLogFile", "/var/log/zarvane/transfers.log");
    h.SetSetting("BlockUpload", "1");
    h.SetSetting("DisableCtlG", "0");
    InitDlgItems(h.module, dialog);
    EXPECT_EQ(plat::GetDlgItemText(dialog, 14640), "/var/log/zarvane/transfers.log");
    EXPECT_FALSE(Checked(14655));   // bidirectional transfers not allowed
    EXPECT_TRUE(Checked(14656));    // the beeper is on
    plat::SetDlgItemText(dialog, 14641, "/tmp/errors.log");
    // The box is the reverse of its key: BlockUpload=1 left it clear, so this click checks it and
    // 0 is saved.
    plat::ClickButton(plat::GetDlgItem(dialog, 14655));
    // One button decides two keys, AckWindow and DisableAck, both checked below.
    plat::ClickButton(plat::GetDlgItem(dialog, 14630));   // full streaming
    GetDlgItems(h.module, dialog);
    EXPECT_EQ(Key("ErrorLogFile"), "/tmp/errors.log");
    EXPECT_EQ(Key("BlockUpload"), "0");
    EXPECT_EQ(Key("AckWindow"), "0");
    EXPECT_EQ(Key("DisableAck"), "1");
}

TEST_F(SettingsDialogTest, TheAboutButtonOpensTheAboutBoxAndReturnsZero) {
    EXPECT_EQ(SetWmCommand(h.module, dialog, 14660), 0);   // headless: the box ends by itself
    EXPECT_EQ(SetWmCommand(h.module, dialog, 14650), 0);
}

}  // namespace
}  // namespace zv::test
