// Two Zarvanes on a fast clean line acknowledge a run of blocks with one
// ACK; damage is still answered block by block, and a remote without the
// extension gets an ACK for every block.

#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

struct Answers {
    int acks = 0;
    int naks = 0;
};
// Counts over everything the receiver has sent since the start, so call it once the run has
// finished. Frames are matched by code alone, without looking at crcOk: once the extension is in
// force the CRC also covers the code, and a good frame fails the plain check.
Answers AnswersOf(const Engine& receiver) {
    Answers answers;
    for (const DecodedFrame& f : DecodeFrames(receiver.host.fromModule)) {
        answers.acks += f.code == 'A';
        answers.naks += f.code == 'N';
    }
    return answers;
}

constexpr int kBlocks = 300;   // of 1024 bytes

TEST(HeldAcks, ACleanFastLineGetsFewerAcksThanBlocks) {
    struct Case {
        const char* what;
        const char* senderExtensions;
        bool held;
    };
    for (const Case& c : {Case{"both announce it", "1", true}, Case{"the sender does not", "0", false}}) {
        SCOPED_TRACE(c.what);
        LineOptions options;
        options.bitsPerSecond = 4000000;
        TwoEngineLine line(options);
        line.a.SetSetting("Extensions", c.senderExtensions);
        line.a.Offer("Clean.bin", RandomBytes(kBlocks * 1024, 21));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        // Without the extension on the sending side no real name travels, so the file lands under
        // its upper-case DOS name.
        EXPECT_EQ(line.b.Received(c.held ? "Clean.bin" : "CLEAN.BIN"), line.a.offered[0].second);
        Answers answers = AnswersOf(line.b);
        EXPECT_EQ(answers.naks, 0);
        if (c.held) {
            // 300 * 2 / 3 is 200, so each ACK must cover one and a half blocks on average.
            EXPECT_LE(answers.acks, kBlocks * 2 / 3);
        } else {
            EXPECT_EQ(answers.acks, kBlocks);
        }
    }
}

TEST(HeldAcks, FilesArriveWholeThroughBitErrors) {
    for (uint64_t seed : {3u, 4u}) {
        SCOPED_TRACE(seed);
        LineOptions options;
        options.bitsPerSecond = 4000000;
        options.seed = seed;
        // The first file alone is 300 * 1024 * 8 = 2457600 bits, so about five flips are expected
        // on the way to b.
        options.aToB.bitErrorRate = 2e-6;
        options.bToA.bitErrorRate = 2e-6;
        TwoEngineLine line(options);
        line.a.Offer("Noisy.bin", RandomBytes(kBlocks * 1024, 22));
        line.a.Offer("Second.bin", RandomBytes(20 * 1024 + 7, 23));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        for (const auto& [name, data] : line.a.offered) EXPECT_EQ(line.b.Received(name), data) << name;
        // These two checks keep the test from passing on a line that happened to stay clean;
        // another seed, rate or file size may need them looked at again.
        EXPECT_GT(line.statsAToB().bitsFlipped, 0u);
        EXPECT_GT(AnswersOf(line.b).naks, 0);
    }
}

}  // namespace
}  // namespace zv::test
