// The transfer log line, byte for byte, and where it goes.

#include "ui/transfer_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/module_harness.h"

namespace zv::test {
namespace {

// Points both logs into the harness's own directory, so each test can read back the line
// WriteTransferLog wrote and the echo it left in the error log.
class TransferLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.module.options().ErrorLogFile = h.errorLogPath();
        h.module.options().StatusLogFile = log();
    }
    std::string log() const { return h.dir / "transfer.log"; }
    ModuleHarness h;
};

TEST_F(TransferLogTest, TheLineFormat) {
    // The columns after the letter are padded to 6, 5, 4, 3, 5 and 4 characters: 2048 gets two
    // spaces of padding besides the separating one.
    WriteTransferLog(h.module, 'H', 2048, 9600, 958, 0, 0, 1024, "/dl/A.ZIP");
    EXPECT_EQ(ReadFile(log()), "H   2048  9600 bps  958 cps   0 errors     0 1024 /dl/A.ZIP 0\r\n");
    // A nonzero exit code adds a field after the closing 0. It stays set in the module, so the 'E'
    // line below ends in "0 5" too.
    h.module.driver.ExitCode = 5;
    WriteTransferLog(h.module, 'h', 2048, 9600, 958, 0, 0, 1024, "/up/A.ZIP");
    EXPECT_THAT(ReadFile(log()), ::testing::EndsWith("h   2048  9600 bps  958 cps   0 errors     0 1024 /up/A.ZIP 0 5\r\n"));
    // Wider numbers widen their fields; the line is echoed, stamped, to the
    // error log.
    WriteTransferLog(h.module, 'E', 12345678, 115200, 11520, 1234, 0, 452, "x");
    EXPECT_THAT(ReadFile(log()), ::testing::EndsWith("E 12345678 115200 bps 11520 cps 1234 errors     0  452 x 0 5\r\n"));
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("12-16-26 12:00:00 Log " + log() + ": H   2048  9600 bps"));
}

// On a line without a modem rate the bps field holds the file's measured
// rate at 10 bits a byte, not the nominal rate the time-outs use; the
// fields and their columns stay.
TEST_F(TransferLogTest, ALineWithoutAModemRateLogsTheMeasuredRate) {
    h.module.options().LineName = "tcp:127.0.0.1:2000";
    WriteTransferLog(h.module, 'h', 2048, 256000, 958, 0, 0, 1024, "/up/A.ZIP");
    WriteTransferLog(h.module, 'H', 90000000, 256000, 45000000, 0, 0, 4096, "/dl/B.ZIP");
    EXPECT_EQ(ReadFile(log()), "h   2048  9580 bps  958 cps   0 errors     0 1024 /up/A.ZIP 0\r\n"
                               "H 90000000 450000000 bps 45000000 cps   0 errors     0 4096 /dl/B.ZIP 0\r\n");
}

// Both logs are the very files named: a case variant of a log's name is
// another file here, and stays as it was.
TEST_F(TransferLogTest, ACaseVariantOfALogsNameIsNeverWritten) {
    WriteFile(h.dir / "Transfer.log", "theirs\n");
    WriteFile(h.dir / "ERROR.LOG", "theirs too\n");
    WriteTransferLog(h.module, 'H', 2048, 9600, 958, 0, 0, 1024, "/dl/A.ZIP");
    EXPECT_EQ(ReadFile(h.dir / "Transfer.log"), "theirs\n");
    EXPECT_EQ(ReadFile(h.dir / "ERROR.LOG"), "theirs too\n");
    EXPECT_EQ(ReadFile(log()), "H   2048  9600 bps  958 cps   0 errors     0 1024 /dl/A.ZIP 0\r\n");
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("Log " + log() + ": H   2048"));
}

TEST_F(TransferLogTest, ALongPathIsNeverCut) {
    // Programs read the path from the line: a cut one names another file.
    const std::string path = "/home/someone/Downloads/" + std::string(300, 'd') + "/LONG-NAME.ZIP";
    // The path is 338 characters long: 24 before the run of d's, 300 of them, and 14 after.
    WriteTransferLog(h.module, 'H', 2048, 9600, 958, 0, 0, 1024, path);
    EXPECT_EQ(ReadFile(log()), "H   2048  9600 bps  958 cps   0 errors     0 1024 " + path + " 0\r\n");
}

TEST_F(TransferLogTest, ACtrlZEndMarkerInTheLast128BytesIsWrittenOver) {
    // The marker is the last of 15 bytes; the new entry must start at offset 14, in its place.
    WriteFile(log(), "earlier line\r\n\x1A");
    WriteTransferLog(h.module, 'H', 1, 2400, 1, 0, 0, 1, "f");
    EXPECT_EQ(ReadFile(log()), "earlier line\r\nH      1  2400 bps    1 cps   0 errors     0    1 f 0\r\n");

    std::string far(500, '.');
    // In a file of 500 bytes the last 128 start at offset 372, so a marker at 100 is left alone
    // and the entry is appended.
    far[100] = '\x1A';
    WriteFile(log(), far);
    WriteTransferLog(h.module, 'H', 1, 2400, 1, 0, 0, 1, "f");
    EXPECT_EQ(ReadFile(log()), far + "H      1  2400 bps    1 cps   0 errors     0    1 f 0\r\n");
}

TEST_F(TransferLogTest, DszlogNamesTheLogWhenTheSettingIsEmptyElseOnlyTheEchoIsMade) {
    h.module.options().StatusLogFile.clear();
    ::setenv("DSZLOG", (h.dir / "env.log").c_str(), 1);
    WriteTransferLog(h.module, 'h', 5, 2400, 1, 0, 0, 5, "f");
    ::unsetenv("DSZLOG");
    EXPECT_EQ(ReadFile(h.dir / "env.log"), "h      5  2400 bps    1 cps   0 errors     0    5 f 0\r\n");
    // With the setting empty and DSZLOG unset there is no file to name, so the echo has nothing
    // between "Log " and the colon.
    WriteTransferLog(h.module, 'h', 5, 2400, 1, 0, 0, 5, "g");
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("Log : h      5"));
    // The directory does not exist, so the log can't be opened; the echo still carries the whole
    // line and the path that was tried.
    h.module.options().StatusLogFile = h.dir / "no-such-dir/transfer.log";
    WriteTransferLog(h.module, 'h', 5, 2400, 1, 0, 0, 5, "k");
    EXPECT_THAT(h.errorLog(), ::testing::HasSubstr("no-such-dir/transfer.log: h      5"));
}

}  // namespace
}  // namespace zv::test
