// An INI file that is not what it should be: random bytes, lines longer
// than any settings file has, keys outside their section. The module starts
// with the defaults of whatever it cannot read, keeps what it can, and the
// transfer runs.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/profile.h"
#include "support/frames.h"
#include "support/two_engine_line.h"

namespace zv::test {
namespace {

std::string RandomText(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::string text(n, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    return text;
}

TEST(GarbageIni, TheModuleStartsWithDefaultsForWhatItCannotReadAndTheTransferRuns) {
    const std::string hugeLine(2u << 20, 'x');
    struct Case {
        const char* what;
        std::string ini;
        uint16_t blockSize;   // as loaded
        uint8_t crashRecovery;
        bool fileKept;        // too big to be settings: left exactly as it was
    };
    const Case cases[] = {
        {"random bytes", RandomText(64 * 1024, 3), 1024, 0, false},
        {"random bytes around a good key", RandomText(5000, 4) + "\n[Settings]\nBlockSize=2048\n" + RandomText(5000, 5),
         2048, 0, false},
        {"a huge line before the section", hugeLine + "\n[Settings]\nBlockSize=512\nCrashRecovery=1\n", 512, 1, false},
        {"larger than any settings file", "[Settings]\nBlockSize=512\n" + hugeLine + hugeLine + "\n", 1024, 0, true},
        {"no section", "BlockSize=2048\nCrashRecovery=1\n", 1024, 0, false},
        {"a section that never closes", "[Settings\nBlockSize=2048\n", 1024, 0, false},
    };
    for (const Case& c : cases) {
        TwoEngineLine line;
        WriteFile(line.b.iniPath(), c.ini);
        line.a.Offer("FILE.BIN", Bytes(3000, 'f'));
        line.b.Start(false);
        EXPECT_EQ(line.b.module.options().BlockSize, c.blockSize) << c.what;
        EXPECT_EQ(line.b.module.options().CrashRecovery, c.crashRecovery) << c.what;
        EXPECT_EQ(line.b.module.options().AckWindow, 8) << c.what;
        EXPECT_EQ(line.b.module.options().MaxError, 20) << c.what;
        EXPECT_EQ(line.b.module.options().StampTime, 1) << c.what;
        if (c.fileKept) {
            EXPECT_EQ(ReadFile(line.b.iniPath()), c.ini) << c.what;
        }

        line.a.Start(true);
        ASSERT_TRUE(line.Run().finished) << c.what;
        EXPECT_EQ(line.b.Received("FILE.BIN"), Bytes(3000, 'f')) << c.what;
    }
}

}  // namespace
}  // namespace zv::test
