// Two Zarvanes over the test line agree on the extension: real names with
// their time and mode, and a CRC over the message code. One that does not
// announce it sees nothing but the plain protocol.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "protocol/extension.h"
#include "protocol/names_frame.h"
#include "support/frames.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each direction's frames, as a peer reads them with the plain CRC.
struct Frames {
    std::vector<DecodedFrame> aToB;
    std::vector<DecodedFrame> bToA;
};
Frames OnTheLine(const TwoEngineLine& line) {
    return {DecodeFrames(line.a.host.fromModule), DecodeFrames(line.b.host.fromModule)};
}

std::string Codes(const std::vector<DecodedFrame>& frames) {
    std::string codes;
    for (const DecodedFrame& f : frames) codes += static_cast<char>(f.code);
    return codes;
}

// What the plain protocol allows: every frame checks with the CRC over its
// payload, and a frame without payload carries no CRC at all.
void ExpectPlainFrames(const std::vector<DecodedFrame>& frames) {
    for (const DecodedFrame& f : frames) {
        EXPECT_TRUE(f.crcOk) << "code " << f.code;
        if (f.code == 'C' || f.code == 'K' || f.code == 'Z') {
            EXPECT_TRUE(f.payload.empty()) << "code " << f.code;
        }
    }
}

bool IsReady(const DecodedFrame& f) { return f.code == 'Q' || f.code == 'R'; }

TEST(Extension, RealNamesArriveWithTheirTimeAndMode) {
    const std::string spaces = "Résumé 2026 (final).pdf";
    const std::string longName = std::string(196, 'n') + ".txt";   // 200 bytes
    // Two names that share their DOS form (LONGNA~1.TXT and the like).
    const std::string first = "Long name one.txt";
    const std::string second = "Long name two.txt";
    TwoEngineLine line;
    line.b.KeepErrorLog();
    line.b.SetSetting("StatusLogFile", line.b.dir / "transfer.log");
    line.a.Offer(spaces, RandomBytes(3000, 1));
    line.a.Offer(longName, RandomBytes(10, 2));
    line.a.Offer(first, RandomBytes(2000, 3));
    line.a.Offer(second, RandomBytes(2500, 4));
    const std::string spacesPath = line.a.upDir() + "/" + spaces;
    ASSERT_EQ(::chmod(spacesPath.c_str(), 0750), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 0}};   // an odd second: DOS time cannot hold it
    ASSERT_EQ(::utimensat(AT_FDCWD, spacesPath.c_str(), times, 0), 0);
    const mode_t mask = ::umask(022);
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run().finished);
    ::umask(mask);
    EXPECT_EQ(line.a.exitCode(), 0);
    for (const auto& [name, data] : line.a.offered) EXPECT_EQ(line.b.Received(name), data) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(line.b.downDir()), {}), 4);

    struct stat st {};
    ASSERT_EQ(::stat((line.b.downDir() + "/" + spaces).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000001);

    // Shown, logged and reported under the real name.
    const std::string log = line.b.errorLog();
    EXPECT_THAT(log, HasSubstr("/down/" + spaces + " (3 blocks, 3000 bytes)"));
    EXPECT_THAT(ReadFile(line.b.dir / "transfer.log"), HasSubstr("/down/" + second));
    EXPECT_THAT(log, Not(HasSubstr("did not come")));
    EXPECT_THAT(log, Not(HasSubstr("Bad")));
}

// Without its names frame a file might be an entry of a tree or a segment,
// and a file sent again could land beside its first part under its DOS
// name: it is asked for again once, and refused if its frame is lost again.
// Nothing ever arrives under the DOS name.
TEST(Extension, ALostNamesFrameAsksForTheFileAgainUpToFiveTimes) {
    struct Case {
        const char* what;
        std::vector<std::pair<char, int>> lost;
        bool firstArrives;
    };
    const Case cases[] = {
        {"lost once", {{'L', 1}}, true},
        {"lost five times", {{'L', 1}, {'L', 2}, {'L', 3}, {'L', 4}, {'L', 5}}, true},
        {"lost a sixth time", {{'L', 1}, {'L', 2}, {'L', 3}, {'L', 4}, {'L', 5}, {'L', 6}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions options;
        options.aToB.framesLost = c.lost;
        TwoEngineLine line(options);
        line.b.KeepErrorLog();
        line.a.Offer("First file.txt", RandomBytes(1500, 5));
        line.a.Offer("Second file.txt", RandomBytes(1500, 6));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        const std::string log = line.b.errorLog();
        EXPECT_THAT(log, HasSubstr("The real name of FIRST_FI.TXT did not come: asking for it again"));
        EXPECT_THAT(log, HasSubstr("Restarting file (8)"));
        if (c.firstArrives) {
            EXPECT_EQ(line.b.Received("First file.txt"), line.a.offered[0].second);
        } else {
            EXPECT_THAT(log, HasSubstr("The real name of FIRST_FI.TXT did not come again: not receiving it"));
            EXPECT_FALSE(line.b.Received("First file.txt"));
        }
        EXPECT_FALSE(line.b.Received("FIRST_FI.TXT"));
        EXPECT_EQ(line.b.Received("Second file.txt"), line.a.offered[1].second);
    }
}

// With Extensions=0 on either side, nothing on the line differs from the
// plain protocol but the announcement of the side that makes one.
TEST(Extension, OneSideWithoutItSeesOnlyThePlainProtocol) {
    for (bool aQuiet : {true, false}) {
        SCOPED_TRACE(aQuiet ? "a: Extensions=0" : "b: Extensions=0");
        TwoEngineLine line;
        (aQuiet ? line.a : line.b).SetSetting("Extensions", "0");
        line.a.Offer("Realname.txt", RandomBytes(5000, 7));
        line.b.Offer("Realname.txt", RandomBytes(4000, 8));
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        EXPECT_EQ(line.b.Received("REALNAME.TXT"), line.a.offered[0].second);
        EXPECT_EQ(line.a.Received("REALNAME.TXT"), line.b.offered[0].second);
        Frames frames = OnTheLine(line);
        for (const auto* direction : {&frames.aToB, &frames.bToA}) {
            ExpectPlainFrames(*direction);
            EXPECT_THAT(Codes(*direction), Not(HasSubstr("L")));
        }
        const auto& quietFrames = aQuiet ? frames.aToB : frames.bToA;
        for (const DecodedFrame& f : quietFrames) {
            if (IsReady(f)) {
                EXPECT_EQ(ReadLong(f.payload.data(), 16), 0u);
            }
        }
    }
}

// The CRC covers the code, so a hit on it is a damaged frame: a CLOSE read
// as a SKIP (43h and 4Bh are one bit apart) would skip the file the other
// side is sending at that moment, a SKIP read as a CLOSE would end a refused
// file as if sent, a DATA form read as another would misplace the block.
// Both sides send; nothing is skipped and every file arrives whole.
TEST(Extension, ACodeByteHitIsADamagedFrame) {
    struct Case {
        const char* what;
        LineFaults::CodeHit hit;
        bool bFileHere;   // b has a's second file already: it answers SKIP
    };
    const Case cases[] = {
        {"CLOSE read as SKIP", {'C', 1, 0x08}, false},
        {"DATA read as DATA without header", {'D', 2, 0x02}, false},
        {"DATA read as DATA with the table only", {'D', 3, 0x01}, false},
        {"SKIP read as CLOSE", {'K', 1, 0x08}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions options;
        options.bitsPerSecond = 19200;
        (c.hit.code == 'K' ? options.bToA : options.aToB).codeHits = {c.hit};
        TwoEngineLine line(options);
        line.a.KeepErrorLog();
        line.b.KeepErrorLog();
        line.a.Offer("One.bin", RandomBytes(3000, 9));
        line.a.Offer("Two.bin", RandomBytes(3000, 10));
        line.b.Offer("Long.bin", RandomBytes(40000, 13));
        const Bytes mine = RandomBytes(100, 11);
        if (c.bFileHere) WriteFile(line.b.downDir() + "/Two.bin", std::string(mine.begin(), mine.end()));
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.statsAToB().codesHit + line.statsBToA().codesHit, 1u);
        EXPECT_EQ(line.b.Received("One.bin"), line.a.offered[0].second);
        EXPECT_EQ(line.b.Received("Two.bin"), c.bFileHere ? mine : line.a.offered[1].second);
        EXPECT_EQ(line.a.Received("Long.bin"), line.b.offered[0].second);
        EXPECT_EQ(line.a.counters().RxSkippedBytes, 0);
        EXPECT_EQ(line.b.counters().RxSkippedBytes, c.bFileHere ? 3000 : 0);
        EXPECT_EQ(line.a.module.driver.FilesSent, c.bFileHere ? 1 : 2);
        EXPECT_EQ(line.b.module.driver.FilesSent, 1);
    }
}

// Both sides switch to the CRC over the code once each has sent and received
// a non-hello READY. Hellos retried and READYs lost move that point, and
// frames of the old form may still be on their way: the receiver takes
// them until the first frame of the new form comes.
TEST(Extension, TheChangeOverSurvivesRetriedHellosAndLostReadys) {
    struct Case {
        const char* what;
        std::vector<std::pair<char, int>> aToB;
        std::vector<std::pair<char, int>> bToA;
    };
    const Case cases[] = {
        {"a's first hello lost, retried", {{'R', 1}}, {}},
        {"b's first hello lost, retried", {}, {{'Q', 1}}},
        {"a's reply lost", {{'R', 2}}, {}},
        {"b's reply lost", {}, {{'Q', 2}}},
        {"b's last reply lost", {}, {{'Q', 3}}},
        {"both replies of a lost", {{'R', 2}, {'R', 3}}, {}},
        {"every READY of b past its hello lost", {}, {{'Q', 2}, {'Q', 3}, {'Q', 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions options;
        options.latencyMs = 30;
        options.aToB.framesLost = c.aToB;
        options.bToA.framesLost = c.bToA;
        TwoEngineLine line(options);
        line.b.KeepErrorLog();
        line.a.Offer("Some file.bin", RandomBytes(20000, 12));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        EXPECT_EQ(line.b.Received("Some file.bin"), line.a.offered[0].second);
        EXPECT_THAT(line.b.errorLog(), Not(HasSubstr("Bad")));
        // The DATA went in the new form: the plain CRC does not check.
        Frames frames = OnTheLine(line);
        for (const DecodedFrame& f : frames.aToB) {
            if (f.code == 'D') {
                EXPECT_FALSE(f.crcOk);
            }
        }
    }
}

}  // namespace
}  // namespace zv::test
