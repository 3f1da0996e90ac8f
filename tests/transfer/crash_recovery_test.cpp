// Crash recovery between two modules: the receiver holds part of a file, a
// changed copy, the same file or a longer one; verification finds where the
// copies part and only the rest crosses the line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "files/outgoing_list.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;

// DATA bytes a side put on the line: what was actually sent of files.
size_t DataBytesSent(const Engine& e) {
    size_t total = 0;
    Bytes stream(e.host.fromModule.begin(), e.host.fromModule.end());
    for (const DecodedFrame& frame : DecodeFrames(stream)) {
        if (frame.code == 'D') total += frame.payload.size() - 8;
        if (frame.code == 'E') total += frame.payload.size() - 5;
        if (frame.code == 'F') total += frame.payload.size();
    }
    return total;
}

size_t VerifyPackets(const Engine& e) {
    Bytes stream(e.host.fromModule.begin(), e.host.fromModule.end());
    size_t count = 0;
    for (const DecodedFrame& frame : DecodeFrames(stream)) count += frame.code == 'V';
    return count;
}

struct Recovery {
    const char* name;
    size_t size;          // the sender's file
    Bytes present;        // what the receiver holds beforehand
    size_t resentAtMost;  // DATA bytes that may cross the line
    size_t resentAtLeast;
};

TEST(CrashRecovery, OnlyWhatDiffersCrossesTheLine) {
    const size_t bs = 1024;
    Bytes file = RandomBytes(30 * bs + 500, 101);
    Bytes changedFirst = file;
    changedFirst[10] ^= 0xFF;
    // Equal up to the sender's last block, which is a whole one: the last
    // block's CRC covers the block size, so a short last block followed by
    // more bytes in the copy is found different and sent again.
    Bytes whole = RandomBytes(30 * bs, 104);
    Bytes longer = whole;
    longer.insert(longer.end(), 3000, 'x');
    Bytes big = RandomBytes(250 * bs, 102);
    const Recovery cases[] = {
        {"cut at a block boundary", file.size(), Bytes(file.begin(), file.begin() + 10 * bs), file.size() - 10 * bs,
         file.size() - 10 * bs},
        {"cut inside a block", file.size(), Bytes(file.begin(), file.begin() + 10 * bs + 300), file.size() - 10 * bs,
         file.size() - 10 * bs},
        {"block 1 differs", file.size(), changedFirst, file.size(), file.size()},
        {"identical", file.size(), file, 0, 0},
        {"longer copy", whole.size(), longer, 0, 0},
        {"first 120 of 250 blocks", big.size(), Bytes(big.begin(), big.begin() + 120 * bs), 130 * bs, 130 * bs},
    };
    for (const Recovery& c : cases) {
        TwoEngineLine line;
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("CrashRecovery", "1");
            e->KeepErrorLog();
        }
        const Bytes& data = c.size == big.size() ? big : c.size == whole.size() ? whole : file;
        line.a.Offer("FILE.BIN", data);
        WriteFile(line.b.downDir() + "/FILE.BIN", std::string(c.present.begin(), c.present.end()));
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished) << c.name;
        EXPECT_TRUE(line.b.Received("FILE.BIN") == data) << c.name;
        size_t resent = DataBytesSent(line.a);
        EXPECT_LE(resent, c.resentAtMost) << c.name;
        EXPECT_GE(resent, c.resentAtLeast) << c.name;
        if (std::getenv("ZV_REPORT")) std::printf("%-26s resent %zu of %zu bytes\n", c.name, resent, data.size());
        if (c.resentAtMost == 0) {
            EXPECT_THAT(line.b.errorLog(), HasSubstr("\rFiles are identical!\r\n")) << c.name;
            EXPECT_THAT(line.a.errorLog(), HasSubstr("File skipped by remote!")) << c.name;
            EXPECT_THAT(line.b.errorLog(), ::testing::Not(HasSubstr("received OK"))) << c.name;
            EXPECT_THAT(line.b.errorLog(), HasSubstr("Log : H ")) << c.name;
            EXPECT_THAT(line.a.errorLog(), HasSubstr("Log : e ")) << c.name;
        } else if (c.resentAtMost < data.size()) {
            EXPECT_THAT(line.b.errorLog(), HasSubstr("\rCrash recovery at block ")) << c.name;
            EXPECT_THAT(line.a.errorLog(), HasSubstr("Crash recovery at block ")) << c.name;
        }
        if (c.size == big.size()) {
            EXPECT_EQ(VerifyPackets(line.a), 3u);
        }
    }
}

// A VERIFY that never arrives whole leaves its blocks unshown: what a later
// VERIFY finds (the same to the end, or different from its own first block
// on) says nothing of them. The copy here differs in block 5 only, and the
// first VERIFY, which covers it, is lost or damaged on the way; the file
// must arrive as sent, never be taken for identical or resumed past block 5.
TEST(CrashRecovery, ALostVerifyNeverLetsItsBlocksPassAsTheSame) {
    const size_t bs = 1024;
    const Bytes file = RandomBytes(150 * bs, 131);
    struct Case {
        const char* what;
        LineFaults faults;
        bool laterDiffers;   // the copy differs in block 120 too
    };
    LineFaults lost;
    lost.framesLost = {{'V', 1}};
    LineFaults damaged;
    damaged.codeHits = {{'V', 1, 0x01}};
    const Case cases[] = {
        {"lost, the rest the same", lost, false},
        {"lost, the rest differing", lost, true},
        {"damaged, the rest the same", damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions o;
        o.aToB = c.faults;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("CrashRecovery", "1");
            e->KeepErrorLog();
        }
        line.a.Offer("FILE.BIN", file);
        Bytes copy = file;
        copy[4 * bs + 7] ^= 0xFF;
        if (c.laterDiffers) copy[119 * bs + 3] ^= 0xFF;
        WriteFile(line.b.downDir() + "/FILE.BIN", std::string(copy.begin(), copy.end()));
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        EXPECT_TRUE(line.b.Received("FILE.BIN") == file) << line.b.errorLog();
        EXPECT_THAT(line.b.errorLog(), ::testing::Not(HasSubstr("Files are identical!")));
        EXPECT_THAT(line.b.errorLog(), ::testing::Not(HasSubstr("Crash recovery at block 120")));
    }
}

// A copy whose very first block differs is no part of the incoming file but
// another file whose name shortens to the same DOS name: it is kept under
// the first free numbered form, and the incoming file arrives whole. An
// empty copy holds nothing to keep; with no numbered name free, the
// incoming file is refused and the other stays as it is.
TEST(CrashRecovery, AnotherFileUnderTheSameNameIsKeptAside) {
    struct Case {
        const char* name;
        std::string present;   // FILE.BIN here beforehand
        int numbersTaken;      // FILE~1.BIN and on, here beforehand
        const char* keptAs;    // where `present` ends up; "" nowhere
    };
    const std::string other = "another file's text";
    const Case cases[] = {
        {"another file", other, 0, "FILE~1.BIN"},
        {"another file, first number taken", other, 1, "FILE~2.BIN"},
        {"another file, every number taken", other, 9999, "FILE.BIN"},
        {"empty copy", "", 0, ""},
    };
    Bytes data = RandomBytes(10 * 1024 + 300, 105);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoEngineLine line;
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("CrashRecovery", "1");
            e->KeepErrorLog();
        }
        line.a.Offer("FILE.BIN", data);
        const std::string down = line.b.downDir() + "/";
        WriteFile(down + "FILE.BIN", c.present);
        for (int n = 1; n <= c.numbersTaken; ++n) WriteFile(down + NumberedDosName("FILE.BIN", n), "taken");
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        if (c.numbersTaken > 0) {
            EXPECT_EQ(ReadFile(down + "FILE~1.BIN"), "taken");
        }
        if (std::string(c.keptAs) == "FILE.BIN") {
            EXPECT_EQ(ReadFile(down + "FILE.BIN"), c.present);
            EXPECT_THAT(line.b.errorLog(), HasSubstr("Another file is here as '" + down +
                                                     "FILE.BIN' and cannot be kept aside\r\n"));
            EXPECT_THAT(line.a.errorLog(), HasSubstr("File skipped by remote!"));
            EXPECT_EQ(line.b.module.driver.FilesReceived, 0);
            continue;
        }
        EXPECT_EQ(line.a.exitCode(), 0);
        EXPECT_EQ(line.b.exitCode(), 0);
        EXPECT_TRUE(line.b.Received("FILE.BIN") == data);
        EXPECT_EQ(line.b.module.driver.FilesReceived, 1);
        if (*c.keptAs != 0) {
            EXPECT_EQ(ReadFile(down + c.keptAs), c.present);
            EXPECT_THAT(line.b.errorLog(), HasSubstr("Another file is here as '" + down + "FILE.BIN': kept as '" +
                                                     down + c.keptAs + "'\r\n"));
        } else {
            EXPECT_FALSE(line.b.Received("FILE~1.BIN").has_value());
        }
    }
}

TEST(CrashRecovery, ARunCutByCarrierLossCompletesWhenRunAgain) {
    Bytes data = RandomBytes(200000, 103);
    Bytes kept;
    {
        LineOptions o;
        o.aToB.carrierLossAfter = 90000;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) e->SetSetting("CrashRecovery", "1");
        line.a.Offer("BIG.BIN", data);
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.b.exitCode(), exit_code::kCarrierLost);
        auto partial = line.b.Received("BIG.BIN");
        ASSERT_TRUE(partial.has_value());   // crash recovery keeps what came
        kept = *partial;
    }
    ASSERT_GT(kept.size(), 50000u);
    TwoEngineLine line;
    for (Engine* e : {&line.a, &line.b}) e->SetSetting("CrashRecovery", "1");
    line.a.Offer("BIG.BIN", data);
    WriteFile(line.b.downDir() + "/BIG.BIN", std::string(kept.begin(), kept.end()));
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    EXPECT_TRUE(line.b.Received("BIG.BIN") == data);
    // Only about what was missing crosses again: at most one window more.
    size_t resent = DataBytesSent(line.a);
    EXPECT_LE(resent, data.size() - kept.size() + 9 * 1024);
    if (std::getenv("ZV_REPORT")) {
        std::printf("carrier loss: kept %zu, resent %zu of %zu bytes\n", kept.size(), resent, data.size());
    }
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Resuming a large file sends many VERIFY packets: they wait for room in
// the host's transmit queue as blocks do, so a queue of the usual size never
// overflows and the small-buffer warning (with its Cancel) never comes.
TEST(CrashRecovery, VerifyingALargeFileKeepsWithinTheTransmitQueue) {
    const size_t bs = 1024;
    Bytes big = RandomBytes(4000 * bs, 105);
    for (uint32_t bitsPerSecond : {115200u, 2000000u}) {
        SCOPED_TRACE(bitsPerSecond);
        LineOptions o;
        o.bitsPerSecond = bitsPerSecond;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("CrashRecovery", "1");
            e->KeepErrorLog();
        }
        line.a.Offer("BIG.BIN", big);
        WriteFile(line.b.downDir() + "/BIG.BIN", std::string(big.begin(), big.begin() + 3900 * bs));
        line.StartBoth();
        ASSERT_TRUE(line.Run(60 * 60 * 1000).finished);
        EXPECT_TRUE(line.b.Received("BIG.BIN") == big);
        EXPECT_FALSE(line.a.module.link.BufferWarningGiven);
        EXPECT_THAT(line.a.errorLog(), ::testing::Not(HasSubstr("COM buffer too small")));
        EXPECT_LE(DataBytesSent(line.a), 100 * bs);
    }
}

}  // namespace
}  // namespace zv::test
