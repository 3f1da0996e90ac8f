/*
 * Checks directory searches by wildcard and DOS attribute mask against a tree with one entry of
 * each kind: plain, read-only, hidden, directory and FIFO. One test compares the names found for
 * many patterns, another the attributes, size and time reported for single entries. The last uses
 * a file larger than 32 bits can count.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace plat {
namespace {

using zv::test::TempDir;
using zv::test::WriteFile;

class SearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"alpha.txt", "Beta.TXT", "gamma", "archive.tar.gz", ".hidden"}) {
            // Files contain their own name, so their size is known from it.
            WriteFile(dir / name, name);
        }
        WriteFile(dir / "readonly.txt", "");
        chmod((dir / "readonly.txt").c_str(), 0444);
        std::filesystem::create_directories(dir / "SubDir");
        WriteFile(dir / "SubDir/inner.dat", "12345");
        mkfifo((dir / "pipe").c_str(), 0600);
    }

    // Keeps the order FindFiles returned, so the comparisons check sorting as well as matching.
    std::vector<std::string> Names(const std::string& pattern, uint8_t attributes) const {
        std::vector<std::string> names;
        for (const FoundFile& file : FindFiles(dir / pattern, attributes)) names.push_back(file.name);
        return names;
    }

    TempDir dir;
};

TEST_F(SearchTree, WildcardsAndAttributesSelectEntries) {
    using Names_ = std::vector<std::string>;
    struct Case {
        std::string pattern;
        uint8_t attributes;
        Names_ expected;
    };
    // Results come in byte order, with capitals before small letters. The mask adds hidden, system
    // or directory entries to the ordinary files; it does not restrict the search to them. A
    // read-only file is listed even with mask 0, whereas "subdir" finds nothing until directories
    // are asked for.
    const Case cases[] = {
        {"*", 0, {"Beta.TXT", "alpha.txt", "archive.tar.gz", "gamma", "readonly.txt"}},
        {"*.txt", 0, {"Beta.TXT", "alpha.txt", "readonly.txt"}},
        {"*r.gz", 0, {"archive.tar.gz"}},  // '*' runs across dots
        {"A*", 0, {"alpha.txt", "archive.tar.gz"}},
        {"?amma", 0, {"gamma"}},
        {"gamm?", 0, {"gamma"}},
        {"??amma", 0, {}},
        {"gamma?", 0, {}},
        // An extension of '*' takes names without one too.
        {"*.*", 0, {"Beta.TXT", "alpha.txt", "archive.tar.gz", "gamma", "readonly.txt"}},
        {"GAMMA.*", 0, {"gamma"}},
        {"alpha.*", 0, {"alpha.txt"}},
        {"*.", 0, {}},
        {"GAMMA", 0, {"gamma"}},
        {"subdir", 0, {}},
        {"*", ATTR_DIRECTORY, {"Beta.TXT", "SubDir", "alpha.txt", "archive.tar.gz", "gamma", "readonly.txt"}},
        {"*", ATTR_HIDDEN, {".hidden", "Beta.TXT", "alpha.txt", "archive.tar.gz", "gamma", "readonly.txt"}},
        {"*", ATTR_SYSTEM, {"Beta.TXT", "alpha.txt", "archive.tar.gz", "gamma", "pipe", "readonly.txt"}},
        {"subdir/*", 0, {"inner.dat"}},
        {"nodir/*", 0xFF, {}},
        {"", 0xFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " attributes " + std::to_string(c.attributes));
        EXPECT_EQ(Names(c.pattern, c.attributes), c.expected);
    }
}

TEST_F(SearchTree, ReportsAttributesSizeAndTime) {
    // With the three bits set, the special entries are listed beside the ordinary files, so one
    // search serves all lookups below.
    std::vector<FoundFile> found = FindFiles(dir / "*", ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM);
    auto find = [&](const std::string& name) {
        for (const FoundFile& file : found) {
            if (file.name == name) return file;
        }
        ADD_FAILURE() << name << " not found";
        return FoundFile{};
    };
    EXPECT_EQ(find("alpha.txt").attributes, ATTR_ARCHIVE);
    // "alpha.txt" is nine characters long, and so is its content.
    EXPECT_EQ(find("alpha.txt").size, 9u);
    EXPECT_EQ(find("readonly.txt").attributes, ATTR_ARCHIVE | ATTR_READONLY);
    EXPECT_EQ(find("SubDir").attributes, ATTR_DIRECTORY);
    EXPECT_EQ(find(".hidden").attributes, ATTR_ARCHIVE | ATTR_HIDDEN);
    // A FIFO is reported as a system entry without the archive bit that regular files carry.
    EXPECT_EQ(find("pipe").attributes, ATTR_SYSTEM);

    HFILE file = _lopen(dir / "alpha.txt", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    uint16_t date = 0, time = 0;
    ASSERT_TRUE(GetFileDosTime(file, date, time));
    _lclose(file);
    // The search must agree with GetFileDosTime on the same file, including its local time and
    // two-second rounding.
    EXPECT_EQ(find("alpha.txt").date, date);
    EXPECT_EQ(find("alpha.txt").time, time);
}

TEST(FindFiles, SizeSaturatesAtFourGigabytes) {
    TempDir dir;
    HFILE file = _lcreat(dir / "big", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // Extending an empty file to 4 GiB + 5 bytes writes no data where sparse files are supported.
    // A size merely cut to 32 bits would come out as 5; the expected result is the largest 32-bit
    // value.
    bool sparse = ftruncate(file, 0x100000005LL) == 0;
    _lclose(file);
    if (!sparse) GTEST_SKIP() << "the file system refuses a sparse 4 GiB file";
    std::vector<FoundFile> found = FindFiles(dir / "big", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace plat
