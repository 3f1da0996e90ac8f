#include "transfer_loop/host.h"
#include "zarvane/rate_codes.h"
#include "zarvane/records.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

TEST(HostTest, RateWordTakesTheCodeOrTheNearestCodeBelow) {
    struct Case {
        uint32_t rate;
        uint16_t word;
    };
    const Case cases[] = {{2400, 0xFF14},   {9600, 0xFF16},   {38400, 0xFF1B},  {56000, 0xFF1F},
                          {57600, 57600},   {115200, 0xFF1F}, {128000, 0xFF23}, {230400, 0xFF23},
                          {256000, 0xFF27}, {921600, 0xFF27}, {1200, 0xFF13},   {7200, 7200}};
    for (const Case& c : cases) EXPECT_EQ(zv::RateWord(c.rate), c.word) << c.rate;
}

TEST(HostTest, ExitCodeComesFromTheFinalMessage) {
    EXPECT_EQ(ExitCodeOfMessage("Transfer aborted.  Exit code = 10"), 10);
    EXPECT_EQ(ExitCodeOfMessage("x Exit code = 2 y Exit code = 5"), 5);
    // No code said is no success.
    EXPECT_EQ(ExitCodeOfMessage(""), 1);
}

// The counts line the module writes before its final one.
TEST(HostTest, TheCountsLineGivesDirectoriesAndTheRemotesEntries) {
    EntryCount count = EntriesOfMessage("Directories: t:6 r:2; entries announced: 9, taken: 7");
    EXPECT_EQ(count.sentDirectories, 6);
    EXPECT_EQ(count.receivedDirectories, 2);
    EXPECT_EQ(count.announced, 9);
    EXPECT_EQ(count.taken, 7);
    count = EntriesOfMessage("Zarvane finished! (t:1 r:0)  Exit code = 0");
    EXPECT_EQ(count.announced, 0);
    EXPECT_EQ(count.taken, 0);
}

// Every file refused is as much a transfer with files left behind as some
// refused; directories are not files, and each direction says what it left.
TEST(HostTest, TheResultLineCountsFilesAndDirectoriesAndWhatWasLeft) {
    struct Case {
        const char* what;
        TransferResult result;
        bool left;
        const char* line;
    };
    auto R = [](int code, int sent, int received, int sentDirs, int receivedDirs, int offered, int offeredDirs,
                int notReceived) {
        return TransferResult{code, sent, received, sentDirs, receivedDirs, offered, offeredDirs, notReceived};
    };
    const Case cases[] = {
        {"clean", R(0, 2, 1, 0, 0, 2, 0, 0), false, "transfer complete: 2 files sent, 1 received (exit code 0)"},
        {"one file", R(0, 1, 0, 0, 0, 1, 0, 0), false, "transfer complete: 1 file sent, 0 received (exit code 0)"},
        {"a tree", R(0, 4, 0, 6, 0, 4, 6, 0), false,
         "transfer complete: 4 files and 6 directories sent, 0 received (exit code 0)"},
        {"a tree received", R(0, 0, 4, 0, 6, 0, 0, 0), false,
         "transfer complete: 0 files sent, 4 files and 6 directories received (exit code 0)"},
        {"a tree refused whole", R(4, 0, 0, 0, 0, 4, 6, 0), true,
         "no file was sent or received: 0 of 4 files and 0 of 6 directories sent, 0 received (exit code 4)"},
        {"every file refused by the receiver", R(4, 0, 0, 0, 0, 0, 0, 3), true,
         "no file was sent or received: 0 files sent, 0 of 3 received (exit code 4)"},
        {"one of two sent", R(0, 1, 0, 0, 0, 2, 0, 0), true,
         "transfer complete: 1 of 2 files sent, 0 received (exit code 0)"},
        {"nothing offered, nothing announced", R(4, 0, 0, 0, 0, 0, 0, 0), false,
         "no file was sent or received: 0 files sent, 0 received (exit code 4)"},
        {"a cancel says so, whatever was left", R(1, 0, 0, 0, 0, 3, 0, 0), false,
         "cancelled here: 0 of 3 files sent, 0 received (exit code 1)"},
        {"no counts from the module", R(5, -1, -1, 0, 0, 3, 0, 0), false, "the remote did not answer (exit code 5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeftFilesBehind(c.result), c.left) << c.what;
        EXPECT_EQ(ResultLine(c.result), c.line) << c.what;
    }
}

}  // namespace
}  // namespace zarvane
