// The outgoing list: which files a name picks, the paths and wire names
// they are listed under, and what the user is told.

#include "files/outgoing_list.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "support/module_harness.h"

namespace zv::test {
namespace {

// Checks how names given by the user become entries of the outgoing list: the directory and DOS
// name cut from a path, the files a name or pattern picks, and the unique wire name each file
// gets. The fixture creates files under one directory, calls AddOutgoing on them, then compares
// the module's list and totals with what is expected and counts the messages in the error log.
// Entries pile up in the module's list, so the order of the Add calls decides both the order of
// entries and who gets a wire name first.
TEST(OutgoingNames, DirectoryAndDosNameParts) {
    struct Case {
        std::string path;
        std::string directory;
        std::string dosName;
    };
    // The last dot splits the name into 8 and 3 characters, and other dots and unfit characters
    // become underscores, one for each byte: archive.tar.gz turns into ARCHIVE_TAR and GZ, then
    // ARCHIVE_.GZ, and the two-byte é gives two. A trailing dot is dropped first, and an empty
    // name becomes a single underscore.
    const Case cases[] = {
        {"/up/a.zip", "/up/", "A.ZIP"},
        {"a.zip", "", "A.ZIP"},
        {"C:\\DL\\readme.txt", "C:\\DL\\", "README.TXT"},
        {"d:x.y", "d:", "X.Y"},
        {"/up/README", "/up/", "README"},
        {"verylongname1.txt", "", "VERYLONG.TXT"},
        {"archive.tar.gz", "", "ARCHIVE_.GZ"},
        {"my file+1.jpeg", "", "MY_FILE_.JPE"},
        {"a[1];b=c.t?x", "", "A_1__B_C.T_X"},
        {"t\x7f\tb.txt", "", "T__B.TXT"},
        {"caf\xc3\xa9.txt", "", "CAF__.TXT"},
        {".profile", "", "_PROFILE"},
        {"name.", "", "NAME"},
        {".txt.", "", "_TXT"},
        {"dir/", "dir/", "_"},
        {"Mixed~1.Ext", "", "MIXED~1.EXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryPart(c.path), c.directory);
        EXPECT_EQ(NamePart(c.path), c.dosName);
    }
}

class OutgoingListTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.module.options().ErrorLogFile = h.errorLogPath();
        std::filesystem::create_directory(up());
    }
    std::string up() const { return h.dir / "up"; }
    std::string up(const std::string& name) const { return up() + "/" + name; }
    void Add(const std::string& name) { AddOutgoing(h.module, up(name)); }
    // Every message went to the error log too.
    size_t Told(const std::string& text) const {
        // The error log grows through the whole test, so the count covers every Add made so far.
        std::string log = h.errorLog();
        size_t times = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++times;
        return times;
    }
    struct Expected {
        std::string path;
        std::string wireName;
        uint64_t size;
    };
    // The totals must agree with the entries too. OutgoingCount counts segments, so this fits only
    // lists in which each file is a single segment.
    void ExpectEntries(const std::vector<Expected>& expected) const {
        const OutgoingRecord& list = h.module.outgoing;
        // Stops here on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(list.entries.size(), expected.size());
        uint32_t bytes = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list.entries[i].path, expected[i].path);
            EXPECT_EQ(list.entries[i].wireName, expected[i].wireName);
            EXPECT_EQ(list.entries[i].size, expected[i].size);
            bytes += static_cast<uint32_t>(expected[i].size);
        }
        EXPECT_EQ(list.OutgoingCount, expected.size());
        EXPECT_EQ(list.OutgoingBytes, bytes);
    }

    ModuleHarness h;
};

TEST_F(OutgoingListTest, NamesAndPatternsListMatchesInNameOrderWithTheirPathsAsFound) {
    WriteFile(up("a.zip"), "12345");
    WriteFile(up("b.txt"), "bb");
    WriteFile(up("Notes.TXT"), "notes");
    WriteFile(up("c.dat"), "c");
    Add("a.zip");
    Add("*.txt");
    // Patterns ignore case, so Notes.TXT matches *.txt, and it sorts before b.txt because capitals
    // come first in byte order.
    ExpectEntries({{up("a.zip"), "A.ZIP", 5}, {up("Notes.TXT"), "NOTES.TXT", 5}, {up("b.txt"), "B.TXT", 2}});
    // Names that fit a DOS name as they are need no word to the user.
    EXPECT_EQ(Told("Sending"), 0u);
}

TEST_F(OutgoingListTest, APatternMatchingNothingWarnsAndAddsNothing) {
    WriteFile(up("a.zip"), "x");
    Add("*.xyz");
    ExpectEntries({});
    EXPECT_EQ(Told("Warning: No files matching '" + up("*.xyz") + "'\r\n"), 1u);
}

TEST_F(OutgoingListTest, HiddenFilesDirectoriesAndDevicesAreNeverListed) {
    WriteFile(up("README"), "readme");
    WriteFile(up(".hidden.txt"), "h");
    std::filesystem::create_directory(up("sub.txt"));
    // A FIFO stands in for devices: its name matches *.txt, but it is not a regular file.
    ASSERT_EQ(mkfifo(up("pipe.txt").c_str(), 0600), 0);
    Add("*");
    Add("*.txt");
    Add("sub.txt");
    Add("pipe.txt");
    // Named exactly, a hidden file is what the user asked for.
    Add(".hidden.txt");
    ExpectEntries({{up("README"), "README", 6}, {up(".hidden.txt"), "_HIDDEN.TXT", 1}});
    // One warning each for *.txt, sub.txt and pipe.txt; the first matches only a hidden file, a
    // directory and a FIFO.
    EXPECT_EQ(Told("Warning: No files matching"), 3u);
}

TEST_F(OutgoingListTest, ANameIsTakenExactlyNeverItsCaseVariantsOrWhatItWouldMatchAsAPattern) {
    WriteFile(up("notes.txt"), "mine");
    WriteFile(h.dir / "secret", "secret");
    // Were case ignored for a plain name, notes.txt could pick up this link and send the file it
    // points to.
    std::filesystem::create_symlink(h.dir / "secret", up("NOTES.txt"));
    WriteFile(up("a*.txt"), "star");
    WriteFile(up("ab.txt"), "ab");
    Add("notes.txt");
    // A file with this very name exists, so it is taken literally and ab.txt stays out.
    Add("a*.txt");
    Add("Notes.txt");
    ExpectEntries({{up("notes.txt"), "NOTES.TXT", 4}, {up("a*.txt"), "A_.TXT", 4}});
    EXPECT_EQ(Told("Warning: No files matching '" + up("Notes.txt") + "'\r\n"), 1u);
}

TEST_F(OutgoingListTest, TheSameFileTwiceIsSentTwiceUnderOneName) {
    WriteFile(up("verylongname1.txt"), "one");
    WriteFile(up("verylongname2.txt"), "two!");
    Add("verylongname1.txt");
    Add("verylongname2.txt");
    Add("verylongname1.txt");
    // ... and through a link to the directory.
    std::filesystem::create_directory_symlink(up(), h.dir / "alias");
    // Names are tied to the file and not to its path: the alias leads to the first file, so it
    // shares VERYLONG.TXT instead of getting a new number.
    AddOutgoing(h.module, h.dir / "alias/verylongname1.txt");
    ExpectEntries({{up("verylongname1.txt"), "VERYLONG.TXT", 3},
                   {up("verylongname2.txt"), "VERYLO~1.TXT", 4},
                   {up("verylongname1.txt"), "VERYLONG.TXT", 3},
                   {h.dir / "alias/verylongname1.txt", "VERYLONG.TXT", 3}});
    // The send through the alias is reported under its own path, so it is not counted here.
    EXPECT_EQ(Told("Sending '" + up("verylongname1.txt") + "' as VERYLONG.TXT\r\n"), 2u);
    EXPECT_EQ(Told("Sending '" + up("verylongname2.txt") + "' as VERYLO~1.TXT\r\n"), 1u);
}

TEST_F(OutgoingListTest, DifferentFilesNeverShareAWireName) {
    std::vector<Expected> expected;
    // The number takes its room from the base name, which stays within 8 characters: LONGNA~9
    // keeps six letters, LONGN~10 only five.
    const char* wireNames[] = {"LONGNAME.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT",
                               "LONGNA~4.TXT", "LONGNA~5.TXT", "LONGNA~6.TXT", "LONGNA~7.TXT",
                               "LONGNA~8.TXT", "LONGNA~9.TXT", "LONGN~10.TXT", "LONGN~11.TXT"};
    for (int i = 0; i < 12; ++i) {
        // The leading zero keeps name order equal to number order; without it longname10 would
        // sort before longname2 and the expected names would shift.
        std::string name = "longname" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
        WriteFile(up(name), "x");
        expected.push_back({up(name), wireNames[i], 1});
    }
    Add("longname*.txt");
    ExpectEntries(expected);
    EXPECT_EQ(Told("Sending '" + up("longname11.txt") + "' as LONGN~11.TXT\r\n"), 1u);
}

TEST_F(OutgoingListTest, CaseVariantsAreDifferentFilesAndKeepTheirOwnPaths) {
    WriteFile(up("README"), "upper");
    WriteFile(up("Readme"), "mixed!");
    // A file whose own name is a numbered form already takes the next one.
    WriteFile(up("readme~1"), "tilde");
    Add("readme*");
    // Readme has taken README~1 by the time readme~1 is listed, so that file moves on to README~2
    // although its own name would have fitted.
    ExpectEntries({{up("README"), "README", 5}, {up("Readme"), "README~1", 6}, {up("readme~1"), "README~2", 5}});
    EXPECT_EQ(Told("Sending '" + up("README") + "'"), 0u);
    EXPECT_EQ(Told("Sending '" + up("Readme") + "' as README~1\r\n"), 1u);
    EXPECT_EQ(Told("Sending '" + up("readme~1") + "' as README~2\r\n"), 1u);
}

TEST_F(OutgoingListTest, ANameWithASeparatorCharacterStillNamesTheFileFound) {
    WriteFile(up("odd:name.txt"), "odd");
    Add("odd*");
    // The colon counts as a separator when the DOS name is cut, leaving NAME.TXT, but the path
    // must stay whole or the file could not be opened.
    ExpectEntries({{up("odd:name.txt"), "NAME.TXT", 3}});
    EXPECT_EQ(Told("Sending '" + up("odd:name.txt") + "' as NAME.TXT\r\n"), 1u);
}

// Listed, as the remote may take them in segments; refused, before any
// file moves, once it turns out not to.
TEST_F(OutgoingListTest, FilesBeyondTheLargestSendableSizeAreRefused) {
    // 65535 * 4096 is 268431360 bytes; one byte more needs a 65536th block.
    constexpr uint64_t largest = 65535ull * 4096;
    WriteFile(up("fits.bin"), "");
    WriteFile(up("huge.bin"), "");
    // Resizing sets the length without writing that many bytes, which keeps the test quick.
    std::filesystem::resize_file(up("fits.bin"), largest);
    std::filesystem::resize_file(up("huge.bin"), largest + 1);
    h.module.options().BlockSize = 4096;
    Add("*.bin");
    // Each segment is a file on the wire: huge.bin is two.
    EXPECT_EQ(h.module.outgoing.OutgoingCount, 3);
    SettleOutgoingList(h.module, 0);
    // Settling must also correct the totals: the count falls from 3 to 1 along with the removed
    // entry.
    ExpectEntries({{up("fits.bin"), "FITS.BIN", largest}});
    EXPECT_EQ(Told("File too large to send: '" + up("huge.bin") +
                   "' (more than 65535 blocks of 4096 bytes: the remote does not take files in segments)\r\n"),
              1u);
}

TEST_F(OutgoingListTest, NothingIsListedOnceTheTransferHasAnExitCode) {
    WriteFile(up("a.zip"), "x");
    h.module.driver.ExitCode = 1;
    Add("a.zip");
    // This pattern matches nothing, so a warning would show that the exit code was checked too
    // late.
    Add("*.xyz");
    ExpectEntries({});
    EXPECT_EQ(Told("Warning"), 0u);
}

}  // namespace
}  // namespace zv::test
