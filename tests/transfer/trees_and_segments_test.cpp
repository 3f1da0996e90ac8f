// Directory trees and files past 65535 blocks, between two modules over the
// test line. To a remote that does not agree to them they are refused
// before any file moves, each saying why, and nothing arrives flattened.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/driver.h"
#include "host/module.h"
#include "support/result_as_said.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(TreesAndSegments, WithoutTheExtensionATreeAndALargeFileAreRefusedBeforeAnyFileMoves) {
    TwoEngineLine line;
    const std::string up = line.a.upDir();
    std::filesystem::create_directories(up + "/proj/sub/empty");
    WriteFile(up + "/proj/sub/deep.txt", "deep");
    // 70000 blocks of 128 bytes, sparse: cheap to make.
    WriteFile(up + "/big.bin", "");
    ASSERT_EQ(::truncate((up + "/big.bin").c_str(), 70000 * 128), 0);
    const Bytes plain = {'p', 'l', 'a', 'i', 'n'};
    line.a.Offer("plain.txt", plain);
    for (const char* name : {"./proj/sub/deep.txt", "./proj/sub/empty", "./proj/sub", "./proj", "big.bin"}) {
        line.a.offered.emplace_back(name, Bytes{});
    }
    for (Engine* e : {&line.a, &line.b}) {
        e->SetSetting("BlockSize", "128");
        e->KeepErrorLog();
    }
    // The remote is a Zarvane that does not announce the extension.
    line.b.SetSetting("Extensions", "0");
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run().finished);

    const std::string log = line.a.errorLog();
    for (const char* path : {"/proj/sub/deep.txt'", "/proj/sub/empty'", "/proj/sub'", "/proj'"}) {
        EXPECT_THAT(log, HasSubstr(path + std::string(": the remote does not take directory trees"))) << path;
    }
    EXPECT_THAT(log, HasSubstr("File too large to send: '" + up + "/big.bin' (more than 65535 blocks of 128 bytes: "
                               "the remote does not take files in segments"));
    // Only the plain file came, and the remote was told of it alone.
    EXPECT_EQ(line.b.Received("PLAIN.TXT"), plain);
    std::vector<std::string> arrived;
    for (const auto& entry : std::filesystem::directory_iterator(line.b.downDir())) {
        arrived.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(arrived, std::vector<std::string>{"PLAIN.TXT"});
    EXPECT_EQ(line.b.module.handshake.RemoteFileCount, 1);
    EXPECT_EQ(line.a.module.outgoing.OutgoingCount, 1);
    EXPECT_EQ(line.a.module.driver.FilesSent, 1);
}

// A tree with nested and empty directories arrives as the same tree, each
// directory with its mode (set after its content came), nothing flat. A
// names frame lost before an entry asks for it again; lost twice, the entry
// is refused, and still nothing lands under a DOS name.
TEST(TreesAndSegments, ATreeArrivesWithItsEmptyDirectoriesAndModes) {
    struct Case {
        const char* what;
        std::vector<std::pair<char, int>> lost;
        bool deepArrives;
    };
    const Case cases[] = {
        {"all names come", {}, true},
        {"the first names frame lost", {{'L', 1}}, true},
        {"a directory entry's names frame lost", {{'L', 2}}, true},
        {"the first entry's names frame lost twice", {{'L', 1}, {'L', 2}}, true},
        {"the first entry's names frame lost six times",
         {{'L', 1}, {'L', 2}, {'L', 3}, {'L', 4}, {'L', 5}, {'L', 6}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions options;
        options.aToB.framesLost = c.lost;
        TwoEngineLine line(options);
        const std::string up = line.a.upDir();
        std::filesystem::create_directories(up + "/proj/src/deep");
        std::filesystem::create_directories(up + "/proj/empty");
        const Bytes mainC = RandomBytes(3000, 11);
        const Bytes deepH = RandomBytes(700, 12);
        WriteFile(up + "/proj/src/main.c", std::string(mainC.begin(), mainC.end()));
        WriteFile(up + "/proj/src/deep/x.h", std::string(deepH.begin(), deepH.end()));
        ASSERT_EQ(::chmod((up + "/proj/src").c_str(), 0750), 0);
        for (const char* name : {"./proj/src/deep/x.h", "./proj/src/deep", "./proj/src/main.c", "./proj/src",
                                 "./proj/empty", "./proj"}) {
            line.a.offered.emplace_back(name, Bytes{});
        }
        line.b.KeepErrorLog();
        const mode_t mask = ::umask(022);
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        ::umask(mask);
        EXPECT_EQ(line.a.exitCode(), 0);
        const std::string down = line.b.downDir();
        EXPECT_EQ(line.b.Received("proj/src/main.c"), mainC);
        EXPECT_EQ(line.b.Received("proj/src/deep/x.h").has_value(), c.deepArrives);
        if (c.deepArrives) {
            EXPECT_EQ(line.b.Received("proj/src/deep/x.h"), deepH);
        }
        EXPECT_TRUE(std::filesystem::is_directory(down + "/proj/empty"));
        EXPECT_TRUE(std::filesystem::is_directory(down + "/proj/src/deep"));
        struct stat st {};
        ASSERT_EQ(::stat((down + "/proj/src").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0750u);
        std::vector<std::string> top;
        for (const auto& entry : std::filesystem::directory_iterator(down)) top.push_back(entry.path().filename());
        EXPECT_EQ(top, std::vector<std::string>{"proj"});
        // Directories are counted as such, never as files, on both sides.
        EXPECT_EQ(line.b.module.driver.FilesReceived, c.deepArrives ? 2 : 1);
        EXPECT_EQ(line.b.module.driver.DirectoriesReceived, 4);
        EXPECT_EQ(line.a.module.driver.FilesSent, c.deepArrives ? 2 : 1);
        EXPECT_EQ(line.a.module.driver.DirectoriesSent, 4);
        // The host is told, before the final line, what that line leaves
        // out: the directories, and the remote's entries taken here.
        const auto& said = line.b.host.messages;
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said[said.size() - 2], std::string("Directories: t:0 r:4; entries announced: 6, taken: ") +
                                             (c.deepArrives ? "6" : "5"));
        if (!c.lost.empty()) {
            EXPECT_THAT(line.b.errorLog(), HasSubstr("Restarting file (8)"));
        }
        // A host that asks for the result without text gets the same figures.
        for (Engine* e : {&line.a, &line.b}) {
            DllResult result;
            ASSERT_EQ(GetDllResult(e->module, &result), 1);
            ExpectResultAsSaid(result, e->host.messages);
        }
    }
}

// A download directory given with its trailing '/' names every entry of a
// tree, its directories as its files, with one '/' after it.
TEST(TreesAndSegments, EveryEntryOfATreeIsNamedUnderTheDownloadDirectoryAsGiven) {
    TwoEngineLine line;
    const std::string up = line.a.upDir();
    std::filesystem::create_directories(up + "/proj/empty");
    WriteFile(up + "/proj/a.txt", "a");
    for (const char* name : {"./proj/a.txt", "./proj/empty", "./proj"}) line.a.offered.emplace_back(name, Bytes{});
    const std::string down = line.b.downDir() + "/";
    line.b.host.SetDownloadPath(down);
    line.b.KeepErrorLog();
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(down + "proj/empty"));
    std::string said;
    for (const std::string& text : line.b.host.messages) said += text + "\n";
    said += line.b.errorLog();
    for (const char* entry : {"proj/a.txt", "proj/empty", "proj"}) {
        EXPECT_THAT(said, HasSubstr(down + entry)) << entry;
    }
    EXPECT_THAT(said, Not(HasSubstr(down + "/")));
}

// A file of 70000 blocks crosses a segment boundary. A run broken inside
// the second segment resumes there: the first segment is verified whole
// and skipped, the second resumes at the block where the copies differ.
// (A segment of 65535 blocks found identical is one past the last block,
// which a 16-bit block number cannot hold.)
TEST(TreesAndSegments, ALargeFileBrokenInItsSecondSegmentResumesThere) {
    constexpr size_t kBlock = 128;
    constexpr size_t kSize = 70000 * kBlock + 77;
    std::string data(kSize, '\0');
    for (size_t i = 0; i < kSize; ++i) data[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    LineOptions options;
    options.bitsPerSecond = 8000000;
    std::string kept;
    {
        TwoEngineLine line(options);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("BlockSize", "128");
            e->SetSetting("CrashRecovery", "1");
        }
        WriteFile(line.a.upDir() + "/big.bin", data);
        line.a.offered.emplace_back("big.bin", Bytes{});
        line.StartBoth(true, false);
        const ReceiveRecord& r = line.b.module.receive;
        line.RunUntil([&] { return r.rxNames && r.rxNames->segmentOffset != 0 && r.HighestBlock > 1500; });
        ASSERT_TRUE(r.rxNames && r.rxNames->segmentOffset == 65535 * kBlock);
        line.b.module.receive.RxFile.error = false;
        BfFlush(line.b.module.receive.RxFile);
        kept = ReadFile(line.b.downDir() + "/big.bin");
    }
    ASSERT_GT(kept.size(), 65535 * kBlock + 1500 * kBlock);
    ASSERT_LT(kept.size(), kSize);
    ASSERT_TRUE(kept.compare(0, 65535 * kBlock, data, 0, 65535 * kBlock) == 0);
    TwoEngineLine line(options);
    for (Engine* e : {&line.a, &line.b}) {
        e->SetSetting("BlockSize", "128");
        e->SetSetting("CrashRecovery", "1");
        e->KeepErrorLog();
    }
    WriteFile(line.a.upDir() + "/big.bin", data);
    line.a.offered.emplace_back("big.bin", Bytes{});
    WriteFile(line.b.downDir() + "/big.bin", kept);
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    EXPECT_TRUE(ReadFile(line.b.downDir() + "/big.bin") == data);
    const std::string log = line.b.errorLog();
    EXPECT_THAT(log, HasSubstr("Files are identical!"));
    const size_t at = log.find("Crash recovery at block ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoul(log.substr(at + 24)), 1500u);
    // One file, whole once its last segment is in: it counts once.
    EXPECT_EQ(line.b.module.driver.FilesReceived, 1);
    EXPECT_EQ(line.a.module.driver.FilesSent, 1);
    EXPECT_THAT(log, Not(HasSubstr("kept as")));
}

}  // namespace
}  // namespace zv::test
