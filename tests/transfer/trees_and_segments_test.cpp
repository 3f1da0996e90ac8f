// Directory trees and files past 65535 blocks, between two modules over the
// test line. To a remote that does not agree to them they are refused
// before any file moves, each saying why, and nothing arrives flattened.

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/module.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;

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

}  // namespace
}  // namespace zv::test
