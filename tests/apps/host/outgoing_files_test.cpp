/*
 * Checks how path arguments, plain or with patterns, become the ordered list of entries to send,
 * and which arguments are refused with what message. Each test works on a small tree below the
 * temporary directory and hands arguments to Prepare; when it returns true the test reads names(),
 * and for trees LeftOut() and directories(), otherwise the error text. The names come back without
 * their leading slash, so WholePaths puts it on again before they are compared with the paths P
 * makes.
 */
#include "files/outgoing_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zarvane {
namespace {

namespace fs = std::filesystem;

class OutgoingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the test program apart. Tests within one process share
        // this path, so TearDown has to empty it: an a/README left behind would change what the
        // patterns of another test match.
        root_ = fs::temp_directory_path() / ("zv-outgoing-" + std::to_string(getpid()));
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        // b/ONE.TXT differs from a/one.txt only in case. It lies in the other directory so that
        // both can exist even on a file system that ignores case.
        for (const char* name : {"a/one.txt", "a/two.txt", "a/notes.md", "b/three.bin", "b/ONE.TXT"})
            std::ofstream(root_ / name) << name;
    }
    void TearDown() override { fs::remove_all(root_); }
    // Joins without normalising: a '*' or a '..' in `relative` is still there when Prepare gets
    // the path.
    std::string P(const std::string& relative) { return (root_ / relative).string(); }
    fs::path root_;
};

// The module is handed every file's whole path, below the root as its
// upload directory: files from any directories, exactly as named.
std::vector<std::string> WholePaths(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back("/" + name);
    return paths;
}

TEST_F(OutgoingFilesTest, EveryFileGoesByItsWholePathFromAnyDirectory) {
    OutgoingFiles files;
    std::string error;
    // Arguments keep the order given and the matches of one pattern come sorted in its place, so
    // b/three.bin stands before a/notes.md. The '..' is resolved in the resulting name.
    ASSERT_TRUE(files.Prepare({P("a/*.txt"), P("b/three.bin"), P("a/../a/notes.md")}, error)) << error;
    EXPECT_EQ(WholePaths(files.names()), (std::vector<std::string>{P("a/one.txt"), P("a/two.txt"),
                                                                  P("b/three.bin"), P("a/notes.md")}));
}

TEST_F(OutgoingFilesTest, RefusesWhatCannotBeSent) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{P("a/missing.txt")}, "no such file"},
        {{P("a/*.none")}, "no file matches"},
        {{P("*")}, "no file matches"},  // only the directories a and b
        {{P("a")}, "is a directory: send '"},
        {{P("a") + "/"}, "/a/*' for the files in it"},
        // Names travel upper-cased: these two would arrive as one.
        {{P("a/one.txt"), P("b/ONE.TXT")}, "two files named"},
    };
    for (const Case& c : cases) {
        OutgoingFiles files;
        std::string error;
        EXPECT_FALSE(files.Prepare(c.arguments, error)) << c.arguments.front();
        // Only a fragment is compared, since a message can hold a path below the temporary root,
        // which changes with the process id.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(OutgoingFilesTest, AStarExtensionTakesNamesWithoutOneAndPatternsPickOnlyFiles) {
    std::ofstream(root_ / "a/README") << "readme";
    fs::create_directories(root_ / "a/sub");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a/*.*", {"README", "notes.md", "one.txt", "two.txt"}},
        {"a/README.*", {"README"}},
        {"a/*", {"README", "notes.md", "one.txt", "two.txt"}},
        {"a/*.txt", {"one.txt", "two.txt"}},
    };
    for (const Case& c : cases) {
        OutgoingFiles files;
        std::string error;
        ASSERT_TRUE(files.Prepare({P(c.pattern)}, error)) << c.pattern << ": " << error;
        std::vector<std::string> expected;
        for (const std::string& name : c.names) expected.push_back(P("a/" + name));
        EXPECT_EQ(WholePaths(files.names()), expected) << c.pattern;
    }
}

TEST_F(OutgoingFilesTest, TheSameFileTwiceIsSentOnce) {
    OutgoingFiles files;
    std::string error;
    // a/one.txt is named directly and matched again by the pattern; it keeps its first place. This
    // is one path given twice, unlike the refused case of two different files whose names would
    // clash.
    ASSERT_TRUE(files.Prepare({P("a/one.txt"), P("a/*.txt")}, error)) << error;
    EXPECT_EQ(WholePaths(files.names()), (std::vector<std::string>{P("a/one.txt"), P("a/two.txt")}));
}

// A tree goes whole, each entry marked where its path starts, every
// directory after what it holds (an empty one too); hidden names only when
// asked, links never.
TEST_F(OutgoingFilesTest, ATreeGoesWithItsPathsDirectoriesLast) {
    fs::create_directories(root_ / "a/sub/empty");
    std::ofstream(root_ / "a/sub/deep.txt") << "deep";
    std::ofstream(root_ / "a/.hidden") << "h";
    // The link points to a directory with files in it, so following it would add entries from b to
    // the list.
    fs::create_symlink(root_ / "b", root_ / "a/link");
    // The "/./" parts the directory the tree lies in from the path that belongs to the tree, here
    // beginning at a.
    std::string marked = root_.string() + "/./a";
    ASSERT_EQ(::mkfifo((root_ / "a/sub/pipe").c_str(), 0600), 0);
    struct Case {
        bool hidden;
        std::vector<std::string> relative;
        const char* leftOut;
    };
    // Entries are sorted within each directory, and a directory follows its contents:
    // /sub/deep.txt, /sub/empty, then /sub. The last, empty entry is the tree's own top, a. With
    // hidden names taken, LeftOut drops both their count and the hint about --hidden.
    for (const Case& c : {Case{false, {"/notes.md", "/one.txt", "/sub/deep.txt", "/sub/empty", "/sub", "/two.txt", ""},
                               "left out: 1 hidden, 1 link, 1 special file; --hidden takes hidden ones"},
                          Case{true, {"/.hidden", "/notes.md", "/one.txt", "/sub/deep.txt", "/sub/empty", "/sub",
                                      "/two.txt", ""},
                               "left out: 1 link, 1 special file"}}) {
        OutgoingFiles files;
        std::string error;
        ASSERT_TRUE(files.Prepare({P("a") + "/", P("b/three.bin")}, error, true, c.hidden)) << error;
        std::vector<std::string> expected;
        for (const std::string& r : c.relative) expected.push_back(marked + r);
        expected.push_back(P("b/three.bin"));
        EXPECT_EQ(WholePaths(files.names()), expected) << c.hidden;
        // The three are a, a/sub and a/sub/empty; the link to b is not counted.
        EXPECT_EQ(files.directories(), 3u);
        EXPECT_EQ(files.LeftOut(), c.leftOut);
    }
    {
        OutgoingFiles plain;
        std::string error;
        ASSERT_TRUE(plain.Prepare({P("b/three.bin")}, error, true)) << error;
        EXPECT_EQ(plain.LeftOut(), "");
        EXPECT_EQ(plain.directories(), 0u);
    }
    // Without -r a directory is refused, saying how to send it.
    OutgoingFiles files;
    std::string error;
    EXPECT_FALSE(files.Prepare({P("a")}, error));
    EXPECT_NE(error.find("or -r "), std::string::npos) << error;
    // Two trees of one name would arrive as one.
    fs::create_directories(root_ / "b/a");
    EXPECT_FALSE(files.Prepare({P("a"), P("b/a")}, error, true));
    EXPECT_NE(error.find("two entries named a"), std::string::npos) << error;
}

}  // namespace
}  // namespace zarvane
