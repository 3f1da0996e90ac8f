// The result a module hands over without text, checked against the last two
// messages it showed: the counts line, then the final line.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zarvane/entry_points.h"
#include "zarvane/status_texts.h"

namespace zv::test {

inline void ExpectResultAsSaid(const DllResult& result, const std::vector<std::string>& messages) {
    ASSERT_GE(messages.size(), 2u);
    auto counts = ParseCountsLine(messages[messages.size() - 2]);
    auto finished = ParseFinishedLine(messages.back());
    ASSERT_TRUE(counts) << messages[messages.size() - 2];
    ASSERT_TRUE(finished) << messages.back();
    EXPECT_EQ(result.exitCode, finished->exitCode);
    EXPECT_EQ(result.filesSent, finished->sent);
    EXPECT_EQ(result.filesReceived, finished->received);
    EXPECT_EQ(result.directoriesSent, counts->sentDirectories);
    EXPECT_EQ(result.directoriesReceived, counts->receivedDirectories);
    EXPECT_EQ(result.entriesAnnounced, counts->announced);
    EXPECT_EQ(result.entriesTaken, counts->taken);
}

}  // namespace zv::test
