/*
 * Checks how directories and files are opened beneath a base directory, using real temporary
 * directories and links. A path is split into plain names, the walk goes down from the base by
 * those names and returns a directory handle, and files are then created or opened by name under
 * that handle. Handles that were opened are closed with _lclose. A refused open gives HFILE_ERROR,
 * with the reason in errno.
 */
#include "platform/beneath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace plat {
namespace {

using zv::test::TempDir;
using zv::test::WriteFile;

TEST(RelativeComponents, SplitsOnlyPlainRelativePaths) {
    EXPECT_EQ(RelativeComponents("a/b/c.txt"), (std::vector<std::string>{"a", "b", "c.txt"}));
    // An empty list means refusal here, but OpenDirectoryBeneath takes an empty list as the base
    // itself, so a caller must check for it before walking.
    for (const char* bad : {"", "/etc/passwd", "a//b", "a/./b", "../x", "a/../../x", "a/", "..", "."}) {
        EXPECT_TRUE(RelativeComponents(bad).empty()) << bad;
    }
}

// The walk makes what is missing, and stops at a link or a file on the way
// however the link was placed: at the first component, deeper down, or
// pointing back inside.
TEST(OpenDirectoryBeneath, MakesMissingDirectoriesAndFollowsNoLink) {
    TempDir base;
    TempDir outside;
    std::filesystem::create_directories(base / "real/inner");
    ASSERT_EQ(::symlink(outside.path().c_str(), (base / "out").c_str()), 0);
    ASSERT_EQ(::symlink((base / "real").c_str(), (base / "real/inner/back").c_str()), 0);
    WriteFile(base / "real/file", "x");

    HFILE made = OpenDirectoryBeneath(base.path(), {"new", "deeper"}, true);
    ASSERT_GT(made, 0);
    HFILE file = CreateNewFileAt(made, "f.txt");
    EXPECT_GT(file, 0);
    EXPECT_EQ(CreateNewFileAt(made, "f.txt"), HFILE_ERROR);   // never over what is there
    _lclose(file);
    _lclose(made);
    EXPECT_TRUE(std::filesystem::is_regular_file(base / "new/deeper/f.txt"));

    struct Case {
        std::vector<std::string> components;
        int error;
    };
    for (const Case& c : {Case{{"out"}, ELOOP}, Case{{"out", "x"}, ELOOP}, Case{{"real", "inner", "back", "x"}, ELOOP},
                          Case{{"real", "file", "x"}, ENOTDIR}, Case{{".."}, EINVAL}}) {
        // Cleared so that an earlier case's error cannot pass for this one's. The case with ".."
        // shows that the walk checks its components itself and does not rely on the splitter.
        errno = 0;
        EXPECT_EQ(OpenDirectoryBeneath(base.path(), c.components, true), HFILE_ERROR) << c.components.back();
        EXPECT_EQ(errno, c.error) << c.components.back();
    }
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_FALSE(std::filesystem::exists(base / "real/inner/back/x"));
}

TEST(OpenFileAt, RefusesALinkInPlaceOfTheFile) {
    TempDir base;
    WriteFile(base / "target", "mine");
    ASSERT_EQ(::symlink((base / "target").c_str(), (base / "link").c_str()), 0);
    HFILE dir = OpenDirectoryBeneath(base.path(), {}, false);
    ASSERT_GT(dir, 0);
    EXPECT_EQ(OpenFileAt(dir, "link", OF_READWRITE), HFILE_ERROR);
    EXPECT_EQ(errno, ELOOP);
    // The link cannot be opened, yet its name counts as taken.
    EXPECT_TRUE(NameTakenAt(dir, "link"));
    HFILE target = OpenFileAt(dir, "target", OF_READWRITE);
    EXPECT_GT(target, 0);
    EXPECT_EQ(FileLength(target), 4);
    _lclose(target);
    _lclose(dir);
}

}  // namespace
}  // namespace plat
