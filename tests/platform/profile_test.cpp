/*
 * Checks reading and writing of INI settings against files on disk, comparing whole file contents
 * so that a write which disturbs a neighbouring line shows up. Most tests put a known text in
 * place, call the profile functions and then read the file back, both raw and through the same
 * functions. Lookups ignore the case of sections and keys but not that of the file name. Input
 * that cannot be stored faithfully has to be refused with the file left as it was.
 */
#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace plat {
namespace {

using namespace std::string_literals;
using zv::test::ReadFile;
using zv::test::TempDir;
using zv::test::WriteFile;

// Ini() only names a path: no settings file exists until a test writes one, which lets the
// creation of the file be tested too.
class Profile : public ::testing::Test {
protected:
    std::string Ini() const { return dir / "zv.ini"; }
    TempDir dir;
};

// Comments, odd spacing, a CRLF line, a duplicate section and a last line
// without a line end: everything a write must leave alone.
const std::string kOriginal =
    "; settings\n"
    "[Transfer]\n"
    "Speed = 2400 \n"
    "  # indented comment\n"
    "Window=8\r\n"
    "\n"
    "[Paths]\n"
    "Download=/tmp/in\n"
    "; trailing comment\n"
    "\n"
    "[transfer]\n"
    "Speed=9600\n"
    "[Last]\n"
    "Only=1";

TEST_F(Profile, ReadsTrimmedValuesWithoutCase) {
    WriteFile(Ini(), kOriginal);
    // The later [transfer] section also matches without case and holds 9600, so 2400 shows that
    // the search stops at the first match.
    EXPECT_EQ(GetPrivateProfileString("transfer", "SPEED", Ini()), "2400");  // first section wins
    EXPECT_EQ(GetPrivateProfileString("Transfer", "window", Ini()), "8");    // CR stripped
    EXPECT_EQ(GetPrivateProfileString("PATHS", "download", Ini()), "/tmp/in");
    EXPECT_EQ(GetPrivateProfileString("Last", "Only", Ini()), "1");
    EXPECT_EQ(GetPrivateProfileString("Transfer", "# indented comment", Ini()), std::nullopt);
    // Download exists under [Paths] only: a lookup does not run on past the end of its section.
    EXPECT_EQ(GetPrivateProfileString("Transfer", "Download", Ini()), std::nullopt);
    EXPECT_EQ(GetPrivateProfileString("Nowhere", "Speed", Ini()), std::nullopt);
    EXPECT_EQ(GetPrivateProfileString("Transfer", "Speed", dir / "missing.ini"), std::nullopt);
}

// The file is the very one named: a settings file whose name differs in
// case is another file, neither read nor written.
TEST_F(Profile, ACaseVariantOfTheFileIsAnotherFile) {
    WriteFile(Ini(), kOriginal);
    const std::string variant = dir / "ZV.INI";
    EXPECT_EQ(GetPrivateProfileString("Transfer", "Speed", variant), std::nullopt);
    // With no such file the caller's default comes back, not the 2400 stored under the other
    // spelling.
    EXPECT_EQ(GetPrivateProfileInt("Transfer", "Speed", 7, variant), 7u);
    EXPECT_TRUE(WritePrivateProfileString("Transfer", "Speed", "300", variant));
    EXPECT_EQ(ReadFile(Ini()), kOriginal);
    EXPECT_EQ(GetPrivateProfileString("Transfer", "Speed", variant), "300");
}

TEST_F(Profile, WritesChangeOnlyTheirOwnLine) {
    struct Case {
        std::string section, key, value, expected;
    };
    // In order: a replaced value keeps the spacing before it but loses trailing blanks; an emptied
    // value keeps its CRLF; a new key goes after the section's last key, ahead of the trailing
    // comment; an unfinished last line is ended before a key is added; a new section follows a
    // blank line at the end.
    const Case cases[] = {
        {"TRANSFER", "speed", "19200",
         "; settings\n[Transfer]\nSpeed = 19200\n  # indented comment\nWindow=8\r\n\n[Paths]\n"
         "Download=/tmp/in\n; trailing comment\n\n[transfer]\nSpeed=9600\n[Last]\nOnly=1"},
        {"Transfer", "Window", "", 
         "; settings\n[Transfer]\nSpeed = 2400 \n  # indented comment\nWindow=\r\n\n[Paths]\n"
         "Download=/tmp/in\n; trailing comment\n\n[transfer]\nSpeed=9600\n[Last]\nOnly=1"},
        {"paths", "Upload", "/tmp/out",
         "; settings\n[Transfer]\nSpeed = 2400 \n  # indented comment\nWindow=8\r\n\n[Paths]\n"
         "Download=/tmp/in\nUpload=/tmp/out\n; trailing comment\n\n[transfer]\nSpeed=9600\n[Last]\nOnly=1"},
        {"Last", "Two", "2",
         "; settings\n[Transfer]\nSpeed = 2400 \n  # indented comment\nWindow=8\r\n\n[Paths]\n"
         "Download=/tmp/in\n; trailing comment\n\n[transfer]\nSpeed=9600\n[Last]\nOnly=1\nTwo=2\n"},
        {"New", "Key", "v a l",
         "; settings\n[Transfer]\nSpeed = 2400 \n  # indented comment\nWindow=8\r\n\n[Paths]\n"
         "Download=/tmp/in\n; trailing comment\n\n[transfer]\nSpeed=9600\n[Last]\nOnly=1\n\n[New]\nKey=v a l\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        // Every case starts again from the original text, so no expectation depends on an earlier
        // write.
        WriteFile(Ini(), kOriginal);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Ini()));
        EXPECT_EQ(ReadFile(Ini()), c.expected);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, Ini()), c.value);
    }
}

TEST_F(Profile, AFileCutAfterItsLastCrAndBlankPaddedValuesReadAndWriteAlike) {
    // The CR of a last line without its LF ends the line, not the value.
    WriteFile(Ini(), "[A]\r\nk=1\r");
    EXPECT_EQ(GetPrivateProfileString("A", "k", Ini()), "1");
    ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", Ini()));
    // The lone CR is completed to CRLF and the added line ends the same way, following the rest of
    // the file.
    EXPECT_EQ(ReadFile(Ini()), "[A]\r\nk=1\r\nj=2\r\n");
    EXPECT_EQ(GetPrivateProfileString("A", "k", Ini()), "1");

    // Blanks around a value never read back, so a second write of the same
    // value leaves the file as the first one did.
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "  spaced  ", Ini()));
    std::string once = ReadFile(Ini());
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "  spaced  ", Ini()));
    EXPECT_EQ(ReadFile(Ini()), once);
    EXPECT_EQ(GetPrivateProfileString("A", "k", Ini()), "spaced");
}

TEST_F(Profile, SeveralKeysGoInOneWriteAndABadOneDoesNotStopTheOthers) {
    WriteFile(Ini(), "; mine\n[Transfer]\nSpeed=1200\n");
    // Two of the four pairs are refused: a value with a line break and an empty key. The result is
    // false, yet both good pairs are written.
    EXPECT_FALSE(WritePrivateProfileStrings(
        "Transfer", {{"Speed", "2400"}, {"Bad", "two\nlines"}, {"Window", "8"}, {"", "nameless"}}, Ini()));
    EXPECT_EQ(ReadFile(Ini()), "; mine\n[Transfer]\nSpeed=2400\nWindow=8\n");
    // No pairs at all counts as success.
    EXPECT_TRUE(WritePrivateProfileStrings("Transfer", {}, Ini()));
}

TEST_F(Profile, CreatesTheFileAndLeavesNoTemporaryBehind) {
    ASSERT_TRUE(WritePrivateProfileString("Transfer", "Speed", "2400", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("Transfer", "Window", "8", Ini()));
    ASSERT_TRUE(WritePrivateProfileString("Paths", "Download", "/in", Ini()));
    EXPECT_EQ(ReadFile(Ini()), "[Transfer]\nSpeed=2400\nWindow=8\n\n[Paths]\nDownload=/in\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only zv.ini itself may remain, so a helper file left over from any of the three writes would
    // raise the count.
    EXPECT_EQ(entries, 1);

    // The file is created on demand, but its directory is not.
    EXPECT_FALSE(WritePrivateProfileString("Transfer", "Speed", "1", dir / "nodir/zv.ini"));
}

TEST_F(Profile, WritesKeepTheFileModeAndFollowLinks) {
    WriteFile(dir / "real.ini", "[A]\nk=1\n");
    // 0640 differs from the mode a new file gets under the common umask 022, so a write that
    // replaced the file without copying its mode would be noticed.
    chmod((dir / "real.ini").c_str(), 0640);
    ASSERT_EQ(symlink("real.ini", Ini().c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Ini()));
    // The new text must land in real.ini. Renaming a finished file over the link's own name would
    // turn the link into a regular file and leave real.ini stale.
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[A]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(stat((dir / "real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Profile, RefusesNamesAndValuesThatWouldNotReadBack) {
    WriteFile(Ini(), kOriginal);
    // Written as it is, this value would start a section of its own on the next line.
    EXPECT_FALSE(WritePrivateProfileString("Transfer", "Speed", "1\n[Evil]", Ini()));
    // The line would read "a=b=1", which no longer shows where the key ends. The names after it
    // would look like a comment, close the section header early, or be blank.
    EXPECT_FALSE(WritePrivateProfileString("Transfer", "a=b", "1", Ini()));
    EXPECT_FALSE(WritePrivateProfileString("Transfer", ";x", "1", Ini()));
    EXPECT_FALSE(WritePrivateProfileString("Trans]fer", "k", "1", Ini()));
    EXPECT_FALSE(WritePrivateProfileString("Transfer", " ", "1", Ini()));
    EXPECT_EQ(ReadFile(Ini()), kOriginal);
}

TEST_F(Profile, IntegersReadAsTheDosCallDoes) {
    struct Case {
        std::string value;
        uint32_t expected;
    };
    // Digits count up to the first other character, and the result wraps at 32 bits: -5 becomes
    // 2^32 - 5, and 4294967297, which is 2^32 + 1, becomes 1. A leading plus sign is not accepted.
    const Case cases[] = {
        {"12abc", 12},           {"abc", 0},
        {"70000", 70000},        {"-5", 0xFFFFFFFBu},
        {" 7", 7},               {"", 0},
        {"-", 0},                {"+3", 0},
        {"4294967297", 1},       {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(WritePrivateProfileString("N", "v", c.value, Ini()));
        EXPECT_EQ(GetPrivateProfileInt("N", "v", 99, Ini()), c.expected);
    }
    // The default is for a missing key or file only. A key that is present but empty or not
    // numeric gives 0, as the table shows.
    EXPECT_EQ(GetPrivateProfileInt("N", "missing", 99, Ini()), 99u);
    EXPECT_EQ(GetPrivateProfileInt("N", "v", 42, dir / "missing.ini"), 42u);
}

TEST_F(Profile, GarbageFilesNeitherCrashNorGetTrampled) {
    std::string garbage;
    // 7919 is odd, so the product modulo 256 runs through every byte value, 16 times each over
    // 4096 steps, NUL and line ends included.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    // The s suffix makes a std::string of full length. A plain literal would end at its first NUL
    // and append nothing.
    garbage += "\0[Bin]\0\nk\0ey=v\0al\n[=]\n==\n[\n]\n"s;
    WriteFile(Ini(), garbage);
    EXPECT_EQ(GetPrivateProfileString("Bin", "k", Ini()), std::nullopt);
    ASSERT_TRUE(WritePrivateProfileString("Bin", "New", "1", Ini()));
    std::string after = ReadFile(Ini());
    // The addition must come after the garbage, with not one of the earlier bytes changed.
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    EXPECT_EQ(GetPrivateProfileString("bin", "new", Ini()), "1");

    // Far past any real settings file: unreadable, and not overwritten.
    std::string huge(8u << 20, 'x');
    // Ten characters replace ten, so the size stays at 8 MiB. The text begins with a valid section
    // and key, so only the size can be the reason for finding nothing.
    huge.replace(0, 10, "[A]\nk=1\n\n\n");
    WriteFile(Ini(), huge);
    EXPECT_EQ(GetPrivateProfileString("A", "k", Ini()), std::nullopt);
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 5, Ini()), 5u);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", Ini()));
    // Only the size is compared, which is enough to show that the refused write did not replace
    // the file with a short one.
    EXPECT_EQ(ReadFile(Ini()).size(), huge.size());

    // A directory in place of the file is no settings file either.
    std::filesystem::create_directory(dir / "dir.ini");
    EXPECT_EQ(GetPrivateProfileString("A", "k", dir / "dir.ini"), std::nullopt);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", dir / "dir.ini"));
}

}  // namespace
}  // namespace plat
