/*
 * Checks that reading an environment variable tells an empty value from an unset one, and that the
 * current directory comes back whole however long it is.
 */
#include "platform/environment.h"

#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace plat {
namespace {

TEST(Environment, ReadsVariablesAndTellsSetFromEmpty) {
    setenv("ZV_PLATFORM_TEST", "", 1);
    EXPECT_EQ(GetEnvironment("ZV_PLATFORM_TEST"), "");
    setenv("ZV_PLATFORM_TEST", "value", 1);
    EXPECT_EQ(GetEnvironment("ZV_PLATFORM_TEST"), "value");
    unsetenv("ZV_PLATFORM_TEST");
    EXPECT_EQ(GetEnvironment("ZV_PLATFORM_TEST"), std::nullopt);
}

TEST(Environment, CurrentDirectoryOfAnyLength) {
    zv::test::TempDir dir;
    // Longer than a first guess at a buffer size.
    std::string deep = dir.path() + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    // Two names of 200 characters take the path past 400 while each stays under the usual 255-byte
    // limit for one name.
    std::filesystem::create_directories(deep);
    zv::test::CurrentDirectory cwd(deep);
    EXPECT_EQ(GetCurrentDirectory(), deep);
}

}  // namespace
}  // namespace plat
