// The settings store against real INI files beside the module.

#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/instance.h"
#include "platform/profile.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

// Checks the settings from both sides: what a load puts into the module's options, and what it
// leaves in the INI file. Each test makes its own harness, prepares the file if it needs one, then
// loads through Start or LoadSettings. The tests that examine what LoadSettings writes back pass
// true as its second argument; those that look only at the options pass false. This helper reads
// the file itself, so it does not depend on the options in memory.
std::optional<std::string> Key(const ModuleHarness& h, const std::string& key) {
    return plat::GetPrivateProfileString("Settings", key, h.iniPath());
}

TEST(Settings, FileNameIsTheModulePathEndingInIni) {
    ModuleHarness h;
    // The extension is expected in capitals, which matters where file names are case-sensitive.
    EXPECT_EQ(SettingsFileName(h.module), h.dir / "zarvane.INI");
}

TEST(Settings, AStartWithoutAnIniFileCreatesItWithEveryKeyAtItsDefault) {
    ModuleHarness h;
    // Start has to create the file, so a failed start ends the test here instead of failing once
    // for each key.
    ASSERT_EQ(h.Start(), 1);
    const std::pair<const char*, const char*> expected[] = {
        {"CrashRecovery", "0"}, {"AllowOverwrite", "0"}, {"KeepAborted", "0"},  {"AckWindow", "8"},
        {"DisableAck", "0"},    {"BlockSize", "1024"},   {"DupeCheckList", ""}, {"ErrorLogFile", ""},
        {"StatusLogFile", ""},  {"StampTime", "1"},      {"MinimalBlocks", "0"}, {"FileBuffering", "1"},
        {"ForceSettings", "0"}, {"DisableCtlG", "0"},    {"BlockUpload", "0"},  {"Debug", "0"},
        {"CodeSubstitution", "1"}, {"MaxError", "20"},
    };
    // Comparing optionals makes an empty default such as DupeCheckList mean that the key is there
    // with no text; a missing key would fail.
    for (const auto& [key, value] : expected) EXPECT_EQ(Key(h, key), std::optional<std::string>(value)) << key;
}

// The file a first start writes, byte for byte: the keys in the order the
// module has always written them, so a diff of two profiles stays short.
TEST(Settings, AFirstStartWritesTheKeysInTheirOrder) {
    ModuleHarness h;
    ASSERT_EQ(h.Start(), 1);
    // The whole text is compared, so a new key, a changed default or another order has to be
    // entered here too. HiddenFiles and LineName must not appear.
    EXPECT_EQ(ReadFile(h.iniPath()),
              "[Settings]\nCrashRecovery=0\nAllowOverwrite=0\nKeepAborted=0\nAckWindow=8\nDisableAck=0\n"
              "BlockSize=1024\nDupeCheckList=\nErrorLogFile=\nStatusLogFile=\nStampTime=1\nMinimalBlocks=0\n"
              "FileBuffering=1\nForceSettings=0\nDisableCtlG=0\nBlockUpload=0\nDebug=0\nCodeSubstitution=1\n"
              "MaxError=20\nExtensions=1\n");
}

// The section and key names come from the module's string table, whose
// ids other modules of the family share.
TEST(Settings, TheStringTableNamesTheSectionAndEveryKey) {
    ModuleHarness h;
    const std::pair<uint16_t, const char*> expected[] = {
        {100, "Settings"},      {101, "CrashRecovery"}, {102, "AllowOverwrite"}, {103, "KeepAborted"},
        {104, "AckWindow"},     {105, "DisableAck"},    {106, "BlockSize"},      {107, "DupeCheckList"},
        {108, "ErrorLogFile"},  {109, "StatusLogFile"}, {110, "StampTime"},      {111, "MinimalBlocks"},
        {112, "FileBuffering"}, {115, "ForceSettings"}, {116, "DisableCtlG"},    {117, "BlockUpload"},
        {118, "Debug"},         {119, "CodeSubstitution"}, {120, "MaxError"},    {122, "Extensions"},
        {130, "HiddenFiles"},   {131, "LineName"},
    };
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(plat::LoadString(h.module.driver.instance, id), std::optional<std::string>(text)) << id;
    }
    // The gaps in the numbering and the ids just outside its ranges. A string added under one of
    // them fails here.
    for (uint16_t unused : {99, 113, 114, 121, 123, 129, 132}) {
        EXPECT_EQ(plat::LoadString(h.module.driver.instance, unused), std::nullopt) << unused;
    }
}

// Two keys a host sets for one run only: read, and never written back.
TEST(Settings, HiddenFilesAndLineNameAreReadButNotWritten) {
    ModuleHarness h;
    WriteFile(h.iniPath(), "[Settings]\nHiddenFiles=1\nLineName=tcp\n");
    LoadSettings(h.module, true);
    EXPECT_EQ(h.module.options().HiddenFiles, 1);
    EXPECT_EQ(h.module.options().LineName, "tcp");
    std::string text = ReadFile(h.iniPath());
    // Equal first and last positions mean that the name occurs at most once, so saving has not
    // added a second line to the one written above.
    EXPECT_EQ(text.find("HiddenFiles"), text.rfind("HiddenFiles"));
    EXPECT_EQ(text.find("LineName"), text.rfind("LineName"));
}

TEST(Settings, NumbersAreReadAsTheProfileCallReadsThem) {
    struct Case {
        const char* key;
        const char* text;
        uint32_t expected;
        // Widens the field to 32 bits after the load has stored it, so one table can show what is
        // left in fields of different widths.
        uint32_t (*field)(const Settings&);
    };
    auto debug = [](const Settings& s) -> uint32_t { return s.Debug; };
    auto window = [](const Settings& s) -> uint32_t { return s.AckWindow; };
    auto block = [](const Settings& s) -> uint32_t { return s.BlockSize; };
    auto maxError = [](const Settings& s) -> uint32_t { return s.MaxError; };
    auto stamp = [](const Settings& s) -> uint32_t { return s.StampTime; };
    // What does not fit is cut to the low bits: 70000 - 65536 leaves 4464, and StampTime 256
    // leaves 0 in a byte. The twenty nines are one less than 10^20, a multiple of 65536, hence
    // 65535. A key that is present but has no number gives 0, not its default: BlockSize is then
    // 0, not 1024.
    const Case cases[] = {
        {"Debug", "259", 3, debug},   // a byte keeps its low 8 bits
        {"AckWindow", "70000", 70000 & 0xFFFF, window},
        {"AckWindow", "99999999999999999999", 65535, window},   // wraps, never runs over
        {"BlockSize", "abc", 0, block},   // no leading digits
        {"MaxError", "12abc", 12, maxError},
        {"MaxError", "  7", 7, maxError},
        {"StampTime", "", 0, stamp},
        {"StampTime", "256", 0, stamp},
    };
    for (const Case& c : cases) {
        // A new harness for each row, so that no key or option from an earlier row is still set.
        ModuleHarness h;
        plat::WritePrivateProfileString("Settings", c.key, c.text, h.iniPath());
        LoadSettings(h.module, false);
        EXPECT_EQ(c.field(h.module.options()), c.expected) << c.key << "=" << c.text;
    }
}

TEST(Settings, GarbageAndLongTextsLoadWithoutHarmAndPathsAreNotCut) {
    ModuleHarness h;
    std::string longPath = "/tmp/" + std::string(3000, 'x') + "/log";
    // The hex escape \x02 ends at the g, which is no hex digit; a letter from a to f there would
    // become part of it.
    std::string ini = "\x01\x02garbage\n[Settings]\nErrorLogFile=" + longPath + "\n\xff\xfe=\x80\nBlockSize=\n";
    WriteFile(h.iniPath(), ini);
    LoadSettings(h.module, true);
    EXPECT_EQ(h.module.options().ErrorLogFile, longPath);
    EXPECT_EQ(h.module.options().BlockSize, 0);
    // The path of 3009 characters must also be whole in the file after the load, not only in
    // memory.
    EXPECT_EQ(Key(h, "ErrorLogFile"), longPath);
}

TEST(Settings, FieldsThatAreNotStoredGoBackToTheirValuesAtEveryLoad) {
    ModuleHarness h;
    // A reference to the live options, so the checks below see what the load did to this same
    // object. Each value set here differs from the one expected afterwards; otherwise a field that
    // was not reset would go unnoticed.
    Settings& s = h.module.options();
    s.XonHandshake = 1;
    s.CtsHandshake = 0;
    s.RtsHandshake = 0;
    s.AltEncoding = 0;
    s.SlowHandshake = 1;
    s.LinkRate = 9600;
    LoadSettings(h.module, false);
    EXPECT_EQ(s.XonHandshake, 0);
    EXPECT_EQ(s.CtsHandshake, 1);
    EXPECT_EQ(s.RtsHandshake, 1);
    EXPECT_EQ(s.AltEncoding, 1);
    EXPECT_EQ(s.SlowHandshake, 0);
    EXPECT_EQ(s.LinkRate, 0u);
    EXPECT_FALSE(s.ReceiveDirectory.empty());
}

TEST(Settings, ErrorLogFileKeepsAnEarlierValueWhenTheKeyIsGone) {
    ModuleHarness h;
    plat::WritePrivateProfileString("Settings", "ErrorLogFile", "first.log", h.iniPath());
    plat::WritePrivateProfileString("Settings", "StatusLogFile", "transfer.log", h.iniPath());
    LoadSettings(h.module, false);
    // Replaces the whole file, so both log keys are gone at the second load while the module still
    // holds their values from the first.
    WriteFile(h.iniPath(), "[Settings]\nAckWindow=4\n");
    LoadSettings(h.module, false);
    EXPECT_EQ(h.module.options().ErrorLogFile, "first.log");
    EXPECT_EQ(h.module.options().StatusLogFile, "");   // the other texts start afresh
    EXPECT_EQ(h.module.options().AckWindow, 4);
}

TEST(Settings, CrashRecoveryTurnsOnOverwriteAndKeepInMemoryOnly) {
    ModuleHarness h;
    plat::WritePrivateProfileString("Settings", "CrashRecovery", "1", h.iniPath());
    // Start also writes the INI, so the two values forced to 1 in memory must not be the ones that
    // are saved.
    h.Start();
    EXPECT_EQ(h.module.options().AllowOverwrite, 1);
    EXPECT_EQ(h.module.options().KeepAborted, 1);
    EXPECT_EQ(Key(h, "AllowOverwrite"), "0");
    EXPECT_EQ(Key(h, "KeepAborted"), "0");
}

TEST(Settings, SavingKeepsOtherSectionsKeysAndComments) {
    ModuleHarness h;
    // The section and the key are in lower case here, yet they must be found as Settings and
    // AckWindow.
    WriteFile(h.iniPath(), "; my notes\n[Other]\nColour=blue\n\n[settings]\nackwindow=6\nMyOwnKey=yes\n");
    LoadSettings(h.module, true);
    EXPECT_EQ(h.module.options().AckWindow, 6);
    std::string text = ReadFile(h.iniPath());
    EXPECT_NE(text.find("; my notes\n[Other]\nColour=blue\n"), std::string::npos);
    EXPECT_EQ(plat::GetPrivateProfileString("Settings", "MyOwnKey", h.iniPath()), "yes");
    EXPECT_EQ(Key(h, "AckWindow"), "6");
}

// Every start writes the settings back; an INI that already holds them
// must not be rewritten (each write renames the file and syncs the disk).
TEST(Settings, SavingLeavesTheFileAloneUnlessAValueChanged) {
    ModuleHarness h;
    ASSERT_EQ(h.Start(), 1);
    // A write puts a new file in place of the old one, so the inode number shows a rewrite even
    // when the text is the same, which comparing contents could not.
    auto inode = [&h] {
        struct stat info {};
        stat(h.iniPath().c_str(), &info);
        return info.st_ino;
    };
    // Taken after Start, which has already created the file and written the defaults.
    const auto first = inode();
    const std::string before = ReadFile(h.iniPath());
    LoadSettings(h.module, true);
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(ReadFile(h.iniPath()), before);

    // The opposite case: one changed value must bring a new file, which also shows that the inode
    // check can tell a write.
    h.module.options().AckWindow = 4;
    SaveSettings(h.module);
    EXPECT_NE(inode(), first);
    EXPECT_EQ(Key(h, "AckWindow"), "4");
}

}  // namespace
}  // namespace zv::test
