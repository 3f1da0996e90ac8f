// Two modules over the test line: a file received lands under exactly the
// name made for it. On this system a name that differs only in case is
// another file, which a remote's file never replaces.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;

TEST(ReceivedNames, ACaseVariantHereIsKeptAndTheFileTakesANumberedName) {
    const Bytes makefile = {'a', 'l', 'l', ':', '\n'};
    for (const char* overwrite : {"0", "1"}) {
        SCOPED_TRACE(overwrite);
        TwoEngineLine line;
        line.a.Offer("MAKEFILE", makefile);
        line.b.SetSetting("AllowOverwrite", overwrite);
        line.b.KeepErrorLog();
        WriteFile(line.b.downDir() + "/Makefile", "mine");
        WriteFile(line.b.downDir() + "/makefi~1", "mine too");
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(ReadFile(line.b.downDir() + "/Makefile"), "mine");
        EXPECT_EQ(ReadFile(line.b.downDir() + "/makefi~1"), "mine too");
        EXPECT_EQ(line.b.Received("MAKEFI~2"), makefile);
        EXPECT_FALSE(line.b.Received("MAKEFILE"));
        EXPECT_THAT(line.b.errorLog(), HasSubstr("Makefile is another file here: receiving MAKEFILE as MAKEFI~2"));
        EXPECT_EQ(line.a.exitCode(), 0);
    }
}

}  // namespace
}  // namespace zv::test
