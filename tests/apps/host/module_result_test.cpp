// The figures a transfer ended with, as the host reads them: from the
// module's GET_DLL_RESULT where it has one that answers, else from the last
// two messages as the module writes them.

#include "transfer_loop/module_result.h"

#include <gtest/gtest.h>

#include "zarvane/status_texts.h"

namespace zarvane {
namespace {

const std::string kFinal = zv::FormatFinishedLine({3, 2, 4});
const std::string kCounts = zv::FormatCountsLine({6, 1, 5, 3});

int EndedWithOnesAndTwos(zv::DllResult* result) {
    *result = zv::DllResult{1, 2, 1, 2, 1, 2, 1};
    return 1;
}

int NotEndedYet(zv::DllResult*) { return 0; }

void ExpectFigures(const zv::DllResult& r, const zv::DllResult& expected, const char* what) {
    EXPECT_EQ(r.exitCode, expected.exitCode) << what;
    EXPECT_EQ(r.filesSent, expected.filesSent) << what;
    EXPECT_EQ(r.filesReceived, expected.filesReceived) << what;
    EXPECT_EQ(r.directoriesSent, expected.directoriesSent) << what;
    EXPECT_EQ(r.directoriesReceived, expected.directoriesReceived) << what;
    EXPECT_EQ(r.entriesAnnounced, expected.entriesAnnounced) << what;
    EXPECT_EQ(r.entriesTaken, expected.entriesTaken) << what;
}

TEST(ModuleResult, TheEntryPointIsTakenWhereItAnswersAndTheTextsElsewhere) {
    struct Case {
        const char* what;
        zv::entry::GetDllResultFn getResult;
        std::string finalLine;
        std::string countsLine;
        zv::DllResult expected;
    };
    const zv::DllResult fromTexts{4, 3, 2, 6, 1, 5, 3};
    const Case cases[] = {
        {"a module without the entry point", nullptr, kFinal, kCounts, fromTexts},
        {"a module that has not ended the transfer", &NotEndedYet, kFinal, kCounts, fromTexts},
        {"a module that has: the texts are not read", &EndedWithOnesAndTwos, kFinal, kCounts,
         zv::DllResult{1, 2, 1, 2, 1, 2, 1}},
        // What a module that said neither line leaves the host: no counts of
        // files, no code of success.
        {"no entry point and no final lines", nullptr, "Receiving FILE.TXT", "", zv::DllResult{1, -1, -1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LoadedModule module;
        module.getResult = c.getResult;
        ExpectFigures(ResultOfTransfer(module, c.finalLine, c.countsLine), c.expected, c.what);
    }
}

}  // namespace
}  // namespace zarvane
