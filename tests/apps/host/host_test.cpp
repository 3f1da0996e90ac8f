/*
 * Pins how the host encodes a line rate for the module and how it turns the module's closing
 * messages into exit codes, counts and one line for the user. The message tests build their input
 * with the module's own formatters, so wording and parser are checked against each other. The
 * counts come from two separate messages, the finished line for files and the counts line for
 * directories and entries, and the result line is then tested on hand-made figures.
 */
#include "transfer_loop/host.h"
#include "zarvane/rate_codes.h"
#include "zarvane/records.h"
#include "zarvane/status_texts.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

TEST(HostTest, RateWordTakesTheCodeOrTheNearestCodeBelow) {
    struct Case {
        uint32_t rate;
        uint16_t word;
    };
    // A rate with no code passes as its own number if it fits 16 bits, as 7200 and 57600 do. A
    // larger one takes the code of the nearest coded rate below: 115200 is over 65535 and gets
    // 0xFF1F, the word of 56000, and 921600 gets that of 256000.
    const Case cases[] = {{2400, 0xFF14},   {9600, 0xFF16},   {38400, 0xFF1B},  {56000, 0xFF1F},
                          {57600, 57600},   {115200, 0xFF1F}, {128000, 0xFF23}, {230400, 0xFF23},
                          {256000, 0xFF27}, {921600, 0xFF27}, {1200, 0xFF13},   {7200, 7200}};
    for (const Case& c : cases) EXPECT_EQ(zv::RateWord(c.rate), c.word) << c.rate;
}

// The module's final line, as the module writes it.
TEST(HostTest, ExitCodeAndCountsComeFromTheFinalMessage) {
    // The initialiser runs files sent, files received, exit code.
    EXPECT_EQ(ExitCodeOfMessage(zv::FormatFinishedLine({0, 0, 10})), 10);
    EXPECT_EQ(ExitCodeOfMessage(zv::FormatFinishedLine({2, 1, 0})), 0);
    BatchCount count = CountsOfMessage(zv::FormatFinishedLine({2, 1, 5}));
    EXPECT_EQ(count.sent, 2);
    EXPECT_EQ(count.received, 1);
    // No final line is no success, and no counts: the module's other
    // messages, the counts line before the final one among them.
    for (const std::string& other : {std::string(), std::string("Remote not responding!\r\n"),
                                     zv::FormatCountsLine({0, 0, 1, 1})}) {
        EXPECT_EQ(ExitCodeOfMessage(other), 1) << other;
        EXPECT_EQ(CountsOfMessage(other).sent, -1) << other;
    }
}

// The counts line the module writes before its final one.
TEST(HostTest, TheCountsLineGivesDirectoriesAndTheRemotesEntries) {
    // Four different values, so that two fields swapped in the parser would fail here.
    EntryCount count = EntriesOfMessage(zv::FormatCountsLine({6, 2, 9, 7}));
    EXPECT_EQ(count.sentDirectories, 6);
    EXPECT_EQ(count.receivedDirectories, 2);
    EXPECT_EQ(count.announced, 9);
    EXPECT_EQ(count.taken, 7);
    // A message without entry figures yields 0 here, not the -1 that CountsOfMessage gives for
    // missing file counts.
    count = EntriesOfMessage(zv::FormatFinishedLine({1, 0, 0}));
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
    // offered is a total, but notReceived is only the remainder: 0 received with 3 not received
    // reads "0 of 3 received", while 1 sent with 2 offered reads "1 of 2 files sent".
    auto R = [](int code, int sent, int received, int sentDirs, int receivedDirs, int offered, int offeredDirs,
                int notReceived) {
        return TransferResult{code, sent, received, sentDirs, receivedDirs, offered, offeredDirs, notReceived};
    };
    // The "of" form appears only where a direction fell short, and directories are left out when
    // there are none.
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
        // Exit codes 1 and 5 report nothing left behind even with 3 files offered and none sent;
        // the same shortfall under 0 or 4 does count.
        EXPECT_EQ(LeftFilesBehind(c.result), c.left) << c.what;
        EXPECT_EQ(ResultLine(c.result), c.line) << c.what;
    }
}

}  // namespace
}  // namespace zarvane
