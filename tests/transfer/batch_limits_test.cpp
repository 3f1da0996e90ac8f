// Batches past the limits of the small fields: more than 255 files (the
// file number wraps) and the answers that arrive late around the wrap.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

std::string NameOf(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.BIN", i);
    return name;
}

// 300 small files one way, with a few back: with latency and a window,
// answers for one file still travel while the next file starts, so a late
// answer for file 255 lands after file 256 (number 0 again) has begun.
// Through bit errors some files may fail, but files still arrive, past the
// wrap too, and none arrives wrong.
void RunThreeHundred(LineOptions options, bool mustFinishClean) {
    TwoEngineLine line(options);
    for (Engine* e : {&line.a, &line.b}) {
        e->SetSetting("AckWindow", "4");
        e->SetSetting("BlockSize", "256");
        e->KeepErrorLog();
    }
    for (int i = 0; i < 300; ++i) line.a.Offer(NameOf(i), RandomBytes(static_cast<size_t>(1 + (i * 37) % 700), 7 + i));
    for (int i = 0; i < 3; ++i) line.b.Offer("BACK" + std::to_string(i) + ".BIN", RandomBytes(20000, 90 + i));
    line.StartBoth();
    auto run = line.Run();
    ASSERT_TRUE(run.finished);
    int identical = 0;
    int lastIdentical = -1;   // the offered index of the last file that arrived
    for (size_t i = 0; i < line.a.offered.size(); ++i) {
        const auto& [name, data] = line.a.offered[i];
        auto got = line.b.Received(name);
        if (!got) continue;
        EXPECT_TRUE(*got == data) << "wrong file " << name;
        if (*got == data) {
            ++identical;
            lastIdentical = static_cast<int>(i);
        }
    }
    if (std::getenv("ZV_REPORT"))
        std::printf("300 files: %d identical, exits %d/%d, %lld ms, %llu bits flipped\n", identical, line.a.exitCode(),
                    line.b.exitCode(), static_cast<long long>(run.elapsedMs),
                    static_cast<unsigned long long>(line.statsAToB().bitsFlipped));
    if (!mustFinishClean) {
        // Faults were there to be survived, and files crossed the wrap
        // through them.
        EXPECT_GT(line.statsAToB().bitsFlipped + line.statsBToA().bitsFlipped, 0u);
        EXPECT_GT(identical, 0);
        EXPECT_GT(lastIdentical, 255);
        return;
    }
    EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
    EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
    EXPECT_EQ(identical, 300);
    EXPECT_EQ(line.a.module.driver.FilesSent, 303 - 3);
    EXPECT_EQ(line.b.module.driver.FilesReceived, 300);
    EXPECT_EQ(line.a.module.driver.FilesReceived, 3);
}

TEST(BatchLimits, ThreeHundredFilesCrossTheFileNumberWrap) {
    LineOptions options;
    options.latencyMs = 60;
    RunThreeHundred(options, true);
}

TEST(BatchLimits, ThreeHundredFilesThroughBitErrorsNeverYieldAWrongFile) {
    LineOptions options;
    options.latencyMs = 60;
    options.seed = 5;
    options.aToB.bitErrorRate = 2e-5;
    options.bToA.bitErrorRate = 2e-5;
    RunThreeHundred(options, false);
}

}  // namespace
}  // namespace zv::test
