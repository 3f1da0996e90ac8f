// Logs that cannot be written: the files still move, and the user is told
// once per transfer which log is lost, not once per line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/frames.h"
#include "support/two_engine_line.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;

size_t MessagesWith(const Engine& e, const std::string& text) {
    return static_cast<size_t>(std::count_if(e.host.messages.begin(), e.host.messages.end(),
                                             [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(UnwritableLogs, TheTransferCompletesAndEachLostLogIsReportedOnce) {
    struct Case {
        const char* what;
        bool errorLogWorks;
    };
    for (const Case c : {Case{"both logs lost", false}, Case{"transfer log lost", true}}) {
        TwoEngineLine line;
        // A directory cannot be opened as a log; nor can a file in a
        // directory that does not exist.
        std::string errorLog = c.errorLogWorks ? line.b.errorLogPath() : line.b.dir / "gone/error.log";
        std::string transferLog = line.b.downDir();
        line.b.SetSetting("ErrorLogFile", errorLog);
        line.b.SetSetting("StatusLogFile", transferLog);
        for (const char* name : {"ONE.BIN", "TWO.BIN", "THREE.BIN"}) line.a.Offer(name, Bytes(5000, 'x'));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished) << c.what;
        EXPECT_EQ(line.b.exitCode(), 0) << c.what;
        EXPECT_EQ(line.b.Received("THREE.BIN"), Bytes(5000, 'x')) << c.what;

        EXPECT_EQ(MessagesWith(line.b, "Can't write transfer log '" + transferLog + "'"), 1u) << c.what;
        if (c.errorLogWorks) {
            EXPECT_EQ(MessagesWith(line.b, "Can't write error log"), 0u) << c.what;
            EXPECT_EQ(Occurrences(line.b.errorLog(), "Can't write transfer log"), 1u) << c.what;
        } else {
            EXPECT_EQ(MessagesWith(line.b, "Can't write error log '" + errorLog + "'"), 1u) << c.what;
        }
    }
}

}  // namespace
}  // namespace zv::test
