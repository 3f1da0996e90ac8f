// The duplicate checklist against real checklist files.

#include "files/dupe_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/module_harness.h"

namespace zv::test {
namespace {

// Provides a directory with one real file in it, for checklist lines that name a directory, and an
// error log for the tests to read.
class DupeCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.module.options().ErrorLogFile = h.errorLogPath();
        h.module.driver.FileBufferSize = 10240;
        std::filesystem::create_directories(h.dir / "files");
        WriteFile(h.dir / "files/a.zip", "have it");
    }
    // Rewrites the checklist and points the setting at it again, so a test that wants another
    // checklist must set it after this call. The name is a copy, which keeps the case table
    // unchanged whatever DupeCheck does with it.
    std::optional<std::string> Check(const std::string& checklist, std::string name) {
        WriteFile(h.dir / "dupes.txt", checklist);
        h.module.options().DupeCheckList = h.dir / "dupes.txt";
        return DupeCheck(h.module, h.dir / ("down/" + name), name);
    }
    ModuleHarness h;
};

TEST_F(DupeCheckTest, ChecklistLines) {
    const std::string filesDir = h.dir / "files";
    struct Case {
        std::string checklist;
        std::string name;
        std::optional<std::string> match;
    };
    // A line matches by its whole first word, whatever the case, and the answer is the name in
    // capitals; a line naming a directory answers with the path of the file found there. Long
    // lines are read in pieces of 80: after 80 X the next piece starts with GAME.ZIP and matches,
    // after 100 it starts with 20 more X and does not.
    const Case cases[] = {
        {"game.zip  A fine game\r\n", "GAME.ZIP", "GAME.ZIP"},
        {"GAME.ZIP\n", "game.zip", "GAME.ZIP"},
        {"game.zi\ngame.zip.bak\n", "GAME.ZIP", std::nullopt},
        {"12/31/94 list made\n", "12/31/94", std::nullopt},
        {"\n   game.zip indented\n", "GAME.ZIP", std::nullopt},
        {filesDir + "\n", "a.zip", filesDir + "/a.zip"},
        {filesDir + "/\n", "a.zip", filesDir + "/a.zip"},
        {filesDir + "\n", "B.ZIP", std::nullopt},
        // The very file of the remote's name: a.zip is another file than A.ZIP here.
        {filesDir + "\n", "A.ZIP", std::nullopt},
        {(h.dir / "FILES") + "\n", "a.zip", std::nullopt},
        {"first.zip\n\x1A" "game.zip\n", "GAME.ZIP", std::nullopt},   // Ctrl-Z ends the text
        {std::string(100, 'X') + "GAME.ZIP\n", "GAME.ZIP", std::nullopt},
        {std::string(80, 'X') + "GAME.ZIP\n", "GAME.ZIP", "GAME.ZIP"},   // an 80-character piece, then the rest
    };
    for (const Case& c : cases) {
        auto got = Check(c.checklist, c.name);
        // "down" does not exist in this test, so a conflict can only come from the checklist.
        EXPECT_EQ(got, c.match) << c.checklist;
    }
}

TEST_F(DupeCheckTest, OverwriteAllowedAcceptsEverythingAnExistingFileIsItsOwnConflict) {
    std::filesystem::create_directories(h.dir / "down");
    WriteFile(h.dir / "down/GAME.ZIP", "old");
    // The list does not name the file, so the conflict is the existing file, answered as a path
    // and not as a bare name.
    EXPECT_EQ(Check("other.zip\n", "GAME.ZIP"), h.dir / "down/GAME.ZIP");
    // The existing file is still the answer when the checklist cannot be opened.
    h.module.options().DupeCheckList = h.dir / "missing.txt";
    std::string name = "GAME.ZIP";
    EXPECT_EQ(DupeCheck(h.module, h.dir / "down/GAME.ZIP", name), h.dir / "down/GAME.ZIP");
    h.module.options().AllowOverwrite = 1;
    // Both reasons for a conflict are present here, the listed name and the existing file, and the
    // option overrides both.
    EXPECT_EQ(Check("game.zip\n", "GAME.ZIP"), std::nullopt);
}

// The checklist is the very file the setting names, not a case variant.
TEST_F(DupeCheckTest, ACaseVariantOfTheChecklistIsNotRead) {
    // Its entry would match the name, so accepting the file proves that this list was not read.
    // This needs a file system that tells upper from lower case.
    WriteFile(h.dir / "Dupes.txt", "game.zip\n");
    h.module.options().DupeCheckList = h.dir / "dupes.txt";
    UseReceiveLine(h.module);
    std::string name = "GAME.ZIP";
    EXPECT_EQ(DupeCheck(h.module, h.dir / "down/GAME.ZIP", name), std::nullopt);
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("Can't open dupelist '" + h.dir / "dupes.txt" + "'\r\n"));
}

TEST_F(DupeCheckTest, AMissingChecklistIsReportedAndTheFileAccepted) {
    h.module.options().DupeCheckList = h.dir / "missing.txt";
    UseReceiveLine(h.module);
    std::string name = "GAME.ZIP";
    // An unreadable checklist does not stop the transfer: the answer is no conflict, and the log
    // line is the only trace.
    EXPECT_EQ(DupeCheck(h.module, h.dir / "down/GAME.ZIP", name), std::nullopt);
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("Can't open dupelist '" + h.dir / "missing.txt" + "'\r\n"));
}

}  // namespace
}  // namespace zv::test
