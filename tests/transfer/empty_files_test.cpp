// Empty files in a batch: each goes once, counts once on each side, and,
// where both sides agreed that empty HEADERs are answered, a refusal of
// one reaches its sender. To a receiver that keeps to the letter of the
// protocol an empty file is its HEADER and CLOSE, nothing between.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/escaping.h"
#include "protocol/extension.h"
#include "support/frames.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Bytes that travel escaped whatever escape set and mode are in use.
Bytes EscapedByEverySet(size_t size) {
    Bytes unit;
    for (int v = 0; v < 256; ++v) {
        bool always = true;
        for (EscapeSet set : {EscapeSet::Full, EscapeSet::Minimal}) {
            for (bool alt : {false, true}) always = always && EscapeRulesFor(set, alt)[v] == EscapeRule::Always;
        }
        if (always) unit.push_back(static_cast<uint8_t>(v));
    }
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = unit[i % unit.size()];
    return data;
}

using Batch = std::vector<std::pair<std::string, Bytes>>;

Batch MixedBatch() {
    return {{"EMPTY1.TXT", {}},
            {"EMPTY2.TXT", {}},
            {"ONEPAST.BIN", RandomBytes(1025, 1)},
            {"BIG.BIN", RandomBytes(300 * 1024, 2)},
            {"ESCAPES.BIN", EscapedByEverySet(5000)}};
}

// The receiver keeps to the letter: it answers DATA with ACKs and nothing
// else, and an empty file not at all. At a modem's rate, at the wide
// start's and on a line that drains as fast as a socket, it sees every
// file announced once, each HEADER followed by its DATA and CLOSE.
TEST(EmptyFiles, AStrictReceiverSeesEachFileOnceHeaderDataClose) {
    for (uint32_t rate : {9600u, 256000u, 10000000u}) {
        SCOPED_TRACE(rate);
        SenderFixture f(rate);
        f.h.SetSetting("BlockSize", "1024");
        const Batch batch = MixedBatch();
        std::vector<std::string> names;
        for (const auto& [name, data] : batch) names.push_back(f.AddFile(name, data));
        f.Start(names);
        ASSERT_TRUE(f.Run());
        EXPECT_THAT(f.stub.violations, IsEmpty());
        EXPECT_EQ(f.stub.badFrames, 0);
        ASSERT_EQ(f.stub.files.size(), batch.size());
        for (size_t i = 0; i < batch.size(); ++i) {
            EXPECT_EQ(f.stub.files[i].name, batch[i].first);
            EXPECT_TRUE(f.stub.files[i].data == batch[i].second) << batch[i].first;
        }
        EXPECT_EQ(f.stub.filesComplete, static_cast<int>(batch.size()));
        EXPECT_EQ(f.h.module.driver.FilesSent, static_cast<int>(batch.size()));
        EXPECT_EQ(f.h.exitCode(), 0);
        const std::string log = f.h.errorLog();
        EXPECT_THAT(log, Not(HasSubstr("Read failure")));
        EXPECT_THAT(log, Not(HasSubstr("Restarting")));
        EXPECT_THAT(log, Not(HasSubstr("Error")));
    }
}

// Two Zarvanes, on a line that drains as fast as a socket (the wide start
// of a 256000 bps port) and at a modem's rate: empty files in a row, at the
// start and at the end, each counted once.
TEST(EmptyFiles, TwoZarvanesCountEachEmptyFileOnce) {
    for (uint32_t rate : {10000000u, 9600u}) {
        for (bool extensions : {true, false}) {
            SCOPED_TRACE(std::to_string(rate) + (extensions ? "" : ", Extensions=0"));
            LineOptions o;
            o.bitsPerSecond = rate;
            TwoEngineLine line(o);
            for (Engine* e : {&line.a, &line.b}) {
                e->KeepErrorLog();
                if (!extensions) e->SetSetting("Extensions", "0");
            }
            const Batch batch = {{"A.TXT", {}}, {"B.TXT", {}}, {"C.BIN", RandomBytes(1025, 3)},
                                 {"D.TXT", {}}, {"E.TXT", {}}, {"F.TXT", {}}};
            for (const auto& [name, data] : batch) line.a.Offer(name, data);
            line.StartBoth(true, false);
            ASSERT_TRUE(line.Run(10 * 60 * 1000).finished);
            for (const auto& [name, data] : batch) EXPECT_TRUE(line.b.Received(name) == data) << name;
            const int files = static_cast<int>(batch.size());
            EXPECT_EQ(line.a.module.driver.FilesSent, files) << line.a.errorLog();
            EXPECT_EQ(line.b.module.driver.FilesReceived, files) << line.b.errorLog();
            EXPECT_EQ(line.a.exitCode(), 0);
            EXPECT_EQ(line.b.exitCode(), 0);
            for (Engine* e : {&line.a, &line.b}) EXPECT_THAT(e->errorLog(), Not(HasSubstr("Restarting")));
        }
    }
}

// The receiver refuses an empty file (one of that name is here with
// content): with the answer agreed, the sender hears it and does not count
// the file; without it (a remote that keeps to the letter), the refusal
// shows only on the receiving side, and the bytes on the line are those of
// the plain protocol.
TEST(EmptyFiles, ARefusedEmptyFileIsReportedAndNotCountedWhereAnswered) {
    for (bool extensions : {true, false}) {
        SCOPED_TRACE(extensions ? "answered" : "Extensions=0");
        TwoEngineLine line;
        for (Engine* e : {&line.a, &line.b}) {
            e->KeepErrorLog();
            if (!extensions) e->SetSetting("Extensions", "0");
        }
        WriteFile(line.b.downDir() + "/EMPTY.TXT", "mine");
        line.a.Offer("EMPTY.TXT", {});
        line.a.Offer("NEXT.BIN", RandomBytes(5000, 4));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(ReadFile(line.b.downDir() + "/EMPTY.TXT"), "mine");
        EXPECT_TRUE(line.b.Received("NEXT.BIN") == RandomBytes(5000, 4));
        EXPECT_EQ(line.b.module.driver.FilesReceived, 1);
        EXPECT_THAT(line.b.errorLog(), HasSubstr("Not allowed to overwrite"));
        EXPECT_EQ(line.a.module.driver.FilesSent, extensions ? 1 : 2);
        EXPECT_EQ(line.a.errorLog().find("File skipped by remote! It refused EMPTY.TXT") != std::string::npos,
                  extensions);
        // Only the answer to the empty HEADER differs: a SKIP.
        size_t skips = 0;
        Bytes fromB(line.b.host.fromModule.begin(), line.b.host.fromModule.end());
        for (const DecodedFrame& frame : DecodeFrames(fromB)) skips += frame.code == 'K';
        EXPECT_EQ(skips, extensions ? 1u : 0u);
    }
}

// The answer to an empty HEADER, or the HEADER itself, lost on the way:
// at its time-out the sender sends the HEADER again under the same number,
// and the receiver takes the file once.
TEST(EmptyFiles, ALostHeaderOrAnswerOfAnEmptyFileIsRecoveredAndCountedOnce) {
    struct Case {
        const char* name;
        bool fromA;
        char code;
        int nth;
    };
    for (Case c : {Case{"HEADER lost", true, 'O', 1}, Case{"ACK lost", false, 'A', 1},
                   Case{"SKIP lost", false, 'K', 1}}) {
        SCOPED_TRACE(c.name);
        const bool refused = c.code == 'K';
        LineOptions o;
        o.latencyMs = 20;
        (c.fromA ? o.aToB : o.bToA).framesLost = {{c.code, c.nth}};
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) e->KeepErrorLog();
        if (refused) WriteFile(line.b.downDir() + "/EMPTY.TXT", "mine");
        line.a.Offer("EMPTY.TXT", {});
        line.a.Offer("NEXT.BIN", RandomBytes(3000, 6));
        line.StartBoth(true, false);
        auto run = line.Run(10 * 60 * 1000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(line.b.module.driver.FilesReceived, refused ? 1 : 2) << line.b.errorLog();
        EXPECT_EQ(line.a.module.driver.FilesSent, refused ? 1 : 2) << line.a.errorLog();
        EXPECT_TRUE(line.b.Received("NEXT.BIN") == RandomBytes(3000, 6));
        EXPECT_EQ(ReadFile(line.b.downDir() + "/EMPTY.TXT"), refused ? "mine" : "");
        EXPECT_THAT(line.a.errorLog(), HasSubstr("ACK timeout, resend header of file 1"));
        EXPECT_EQ(line.a.errorLog().find("File skipped by remote!") != std::string::npos, refused);
        // One time-out, far from the five that give up.
        EXPECT_LT(run.elapsedMs, 60 * 1000);
    }
}

// The sender's side against a scripted receiver that announces the answer
// alone: the empty file waits for it, goes again under its number when it
// does not come, and is over on ACK for block 0.
TEST(EmptyFiles, TheSenderWaitsForTheAnswerAndSendsTheHeaderAgainUnderItsNumber) {
    SenderFixture f(10000000);
    f.stub.readyCapabilities = capability::kEmptyAnswered;
    int headers = 0;
    f.stub.onHeader = [&](StubReceiver& stub, const ReceivedFile& file) {
        if (file.blocks == 0 && ++headers == 2) stub.SendRef('A', 0);
    };
    f.Start({f.AddFile("EMPTY.TXT", {}), f.AddFile("NEXT.BIN", RandomBytes(2000, 7))});
    ASSERT_TRUE(f.Run(5 * 60 * 1000));
    std::vector<std::pair<std::string, int>> announced;
    for (const ReceivedFile& file : f.stub.files) announced.emplace_back(file.name, file.fileNumber);
    EXPECT_THAT(announced, ElementsAre(std::pair<std::string, int>{"EMPTY.TXT", 1},
                                       std::pair<std::string, int>{"EMPTY.TXT", 1},
                                       std::pair<std::string, int>{"NEXT.BIN", 2}));
    EXPECT_EQ(f.h.module.driver.FilesSent, 2);
    EXPECT_EQ(f.h.exitCode(), 0);
}

// With crash recovery the sender waits for the receiver's word on each
// file before any block. When it never comes (a READY, SKIP or RESTART
// lost), the acknowledgement time-out ends the wait: the file goes from
// block 1, or a remote that answers nothing at all is given up.
TEST(EmptyFiles, TheCrashRecoveryWaitTimesOut) {
    for (bool answersBlocks : {true, false}) {
        SCOPED_TRACE(answersBlocks ? "the answer lost" : "a dead remote");
        SenderFixture f;
        f.stub.readyFlags = kOptPastHello | kOptCrashRecovery;
        f.stub.ackEveryBlock = answersBlocks;
        f.h.SetSetting("CrashRecovery", "1");
        const Bytes data = RandomBytes(5000, 8);
        f.Start({f.AddFile("FILE.BIN", data)});
        ASSERT_TRUE(f.Run(10 * 60 * 1000));
        ASSERT_EQ(f.stub.files.size(), 1u);
        EXPECT_FALSE(f.stub.dataBlocks.empty());
        EXPECT_EQ(f.stub.dataBlocks.front(), 1);
        EXPECT_THAT(f.h.errorLog(), HasSubstr("ACK timeout"));
        if (answersBlocks) {
            EXPECT_TRUE(f.stub.files[0].data == data);
            EXPECT_EQ(f.h.module.driver.FilesSent, 1);
            EXPECT_EQ(f.h.exitCode(), 0);
        } else {
            EXPECT_EQ(f.h.module.driver.FilesSent, 0);
            EXPECT_EQ(f.h.exitCode(), 5);
        }
    }
}

}  // namespace
}  // namespace zv::test
