/*
 * Checks where the user's download directory is placed, that it is created with owner-only access,
 * and that a directory others can write to is warned of. The fixture points HOME into a scratch
 * tree named after the process id, so the paths the tests expect lie inside that tree. Both
 * variables are saved before any test changes them and put back before the tree is deleted.
 */
#include "files/download_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvane {
namespace {

namespace fs = std::filesystem;

class DownloadDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zv-download-" + std::to_string(getpid()));
        fs::create_directories(root_ / "home");
        for (const char* name : {"HOME", "XDG_DOWNLOAD_DIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from an empty one, because TearDown
            // unsets the first and restores the second. The value is copied since a later setenv
            // may invalidate the pointer from getenv.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", (root_ / "home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
        }
        fs::remove_all(root_);
    }
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DownloadDirectoryTest, TheUsersOwnIsMadePrivateWhereTheEnvironmentSays) {
    struct Case {
        std::optional<std::string> xdg;   // nullopt: unset
        fs::path expected;
    };
    const Case cases[] = {
        {std::nullopt, root_ / "home/Downloads"},
        {"relative/dl", root_ / "home/Downloads"},   // counts as unset
        {"", root_ / "home/Downloads"},
        {(root_ / "xdg-dl").string(), root_ / "xdg-dl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        // Three cases expect the same path, so the directory an earlier one left is removed and
        // each call has to create its own.
        fs::remove_all(c.expected);
        if (c.xdg) setenv("XDG_DOWNLOAD_DIR", c.xdg->c_str(), 1); else unsetenv("XDG_DOWNLOAD_DIR");
        std::string path;
        std::string error;
        ASSERT_TRUE(UserDownloadDirectory(path, error)) << error;
        EXPECT_EQ(path, c.expected.string());
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(SharedDirectoryWarning(path), "");
    }
}

TEST_F(DownloadDirectoryTest, ADirectoryOthersCanWriteIsWarnedOf) {
    fs::path shared = root_ / "shared";
    fs::create_directory(shared);
    // The sticky bit in 01777 stops others deleting files, not creating them, so the warning is
    // still due. A mode set by chmod is not cut down by the umask.
    chmod(shared.c_str(), 01777);
    EXPECT_NE(SharedDirectoryWarning(shared.string()).find("other users can create files"), std::string::npos);
    chmod(shared.c_str(), 0755);
    EXPECT_EQ(SharedDirectoryWarning(shared.string()), "");
}

}  // namespace
}  // namespace zarvane
