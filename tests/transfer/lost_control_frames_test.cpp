// Control frames lost whole in the middle of a batch: a SKIP, the HEADER of
// an empty file. Neither side waits past its time-outs, the rest of the
// batch arrives, and nothing is reported sent or received that is not there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

size_t FramesOf(const Engine& e, uint8_t code) {
    Bytes stream(e.host.fromModule.begin(), e.host.fromModule.end());
    size_t count = 0;
    for (const DecodedFrame& frame : DecodeFrames(stream)) count += frame.code == code;
    return count;
}

// The receiver has the first file already and refuses it; its SKIP never
// arrives. The sender is told again once it goes back over blocks it sent,
// and the next file follows.
TEST(LostControlFrames, ALostSkipIsRepeatedAndTheNextFileArrives) {
    struct Case {
        const char* name;
        size_t refusedSize;
        const char* disableAck;
    };
    for (Case c : {Case{"one block", 700, "0"}, Case{"more than a window", 30000, "0"},
                   Case{"streaming", 30000, "1"}}) {
        SCOPED_TRACE(c.name);
        LineOptions o;
        o.latencyMs = 20;
        o.bToA.framesLost = {{'K', 1}};
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("DisableAck", c.disableAck);
            e->KeepErrorLog();
        }
        WriteFile(line.b.downDir() + "/HAVE.BIN", "mine");
        line.a.Offer("HAVE.BIN", RandomBytes(c.refusedSize, 1));
        line.a.Offer("NEXT.BIN", RandomBytes(5000, 2));
        line.StartBoth(true, false);
        auto run = line.Run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
        EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
        EXPECT_EQ(ReadFile(line.b.downDir() + "/HAVE.BIN"), "mine");
        EXPECT_TRUE(line.b.Received("NEXT.BIN") == RandomBytes(5000, 2));
        EXPECT_EQ(line.a.module.driver.FilesSent, 1);
        EXPECT_EQ(line.b.module.driver.FilesReceived, 1);
        EXPECT_THAT(line.a.errorLog(), HasSubstr("File skipped by remote!"));
        EXPECT_EQ(line.statsBToA().framesLost, 1u);
        // Once more, not for every block that was on its way.
        EXPECT_EQ(FramesOf(line.b, 'K'), 2u);
        // Within two of the sender's time-outs, far from its five.
        EXPECT_LT(run.elapsedMs, 60 * 1000);
    }
}

// Nothing answers an empty file, and its sender goes straight on; when its
// HEADER is lost the receiver sees the next file's number skip one and asks
// for it, and the sender goes back to it. A run of two empty files where
// the first is lost, and an empty file that starts the batch, as well.
TEST(LostControlFrames, AnEmptyFileWhoseHeaderWasLostIsAskedForAndArrives) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        int lostHeader;   // which of the sender's HEADER frames is lost
    };
    const Bytes first = RandomBytes(5000, 3);
    const Bytes next = RandomBytes(7000, 4);
    const Case cases[] = {
        {"between two files", {{"FIRST.BIN", first}, {"EMPTY.TXT", {}}, {"NEXT.BIN", next}}, 2},
        {"first of two empty files", {{"FIRST.BIN", first}, {"EMPTY.TXT", {}}, {"VOID.TXT", {}}, {"NEXT.BIN", next}},
         2},
        {"at the start", {{"EMPTY.TXT", {}}, {"NEXT.BIN", next}}, 1},
    };
    for (const Case& c : cases) {
        for (bool bothWays : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bothWays ? ", both ways" : ""));
            LineOptions o;
            o.latencyMs = 20;
            o.aToB.framesLost = {{'O', c.lostHeader}};
            TwoEngineLine line(o);
            for (Engine* e : {&line.a, &line.b}) e->KeepErrorLog();
            for (const auto& [name, data] : c.files) line.a.Offer(name, data);
            if (bothWays) line.b.Offer("BACK.BIN", RandomBytes(20000, 5));
            line.StartBoth(true, bothWays);
            auto run = line.Run();
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
            EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
            EXPECT_EQ(line.statsAToB().framesLost, 1u);
            for (const auto& [name, data] : c.files) EXPECT_TRUE(line.b.Received(name) == data) << name;
            // Each file counted once on each side, and only once it is there.
            const int files = static_cast<int>(c.files.size());
            EXPECT_EQ(line.a.module.driver.FilesSent, files) << line.a.errorLog() << line.b.errorLog();
            EXPECT_EQ(line.b.module.driver.FilesReceived, files);
            EXPECT_THAT(line.b.errorLog(), Not(HasSubstr("incomplete")));
            EXPECT_LT(run.elapsedMs, 30 * 1000);
        }
    }
}

// Any one control frame lost in a batch that goes both ways at once: a
// CLOSE, a HEADER (of a full or an empty file), an END, a READY, an ACK.
// Neither side waits past its time-outs, and what each side counts as sent
// or received is there, whole.
TEST(LostControlFrames, AnyOneControlFrameLostCostsNoFileAndNoHang) {
    const std::vector<std::pair<std::string, Bytes>> outA = {
        {"ONE.BIN", RandomBytes(5000, 6)}, {"EMPTY.TXT", {}}, {"TWO.BIN", RandomBytes(3000, 7)}};
    const std::vector<std::pair<std::string, Bytes>> outB = {{"BACK.DAT", RandomBytes(4000, 8)}, {"NIL.DAT", {}}};
    auto arrived = [](const Engine& to, const std::vector<std::pair<std::string, Bytes>>& files) {
        int whole = 0;
        for (const auto& [name, data] : files) whole += to.Received(name) == data;
        return whole;
    };
    for (char code : std::string("COZRA")) {
        for (int nth : {1, 2}) {
            for (bool fromA : {true, false}) {
                SCOPED_TRACE(std::string("lost: ") + code + " #" + std::to_string(nth) + (fromA ? " from A" : " from B"));
                LineOptions o;
                o.latencyMs = 20;
                (fromA ? o.aToB : o.bToA).framesLost = {{code, nth}};
                TwoEngineLine line(o);
                for (Engine* e : {&line.a, &line.b}) e->KeepErrorLog();
                for (const auto& [name, data] : outA) line.a.Offer(name, data);
                for (const auto& [name, data] : outB) line.b.Offer(name, data);
                line.StartBoth();
                auto run = line.Run(10 * 60 * 1000);
                ASSERT_TRUE(run.finished);
                // Five acknowledgement time-outs are the longest a side may wait.
                EXPECT_LT(run.elapsedMs, 2 * 60 * 1000);
                const int atB = arrived(line.b, outA);
                const int atA = arrived(line.a, outB);
                EXPECT_LE(line.a.module.driver.FilesSent, atB) << line.a.errorLog();
                EXPECT_LE(line.b.module.driver.FilesReceived, atB) << line.b.errorLog();
                EXPECT_LE(line.b.module.driver.FilesSent, atA) << line.b.errorLog();
                EXPECT_LE(line.a.module.driver.FilesReceived, atA) << line.a.errorLog();
                if (line.a.exitCode() == 0 && line.b.exitCode() == 0) {
                    EXPECT_EQ(atB, static_cast<int>(outA.size()));
                    EXPECT_EQ(atA, static_cast<int>(outB.size()));
                }
            }
        }
    }
}

}  // namespace
}  // namespace zv::test
