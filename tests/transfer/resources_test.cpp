// A transfer gives back what it took: every descriptor and every window,
// whether it ended cleanly, was cancelled or lost its line.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/window.h"
#include "support/two_engine_line.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

// Runs transfers in both directions between two engines in this process and compares the counts of
// open descriptors and top-level windows taken before the start with those after the end. The
// directory iterator holds a descriptor of its own while it counts, so each total is one too high,
// which cancels out in the comparison.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(Resources, EveryDescriptorAndWindowIsGivenBackWhenATransferEnds) {
    struct Case {
        const char* name;
        int64_t carrierLossAfter;   // -1: a clean end
        bool cancel;
        int16_t exitCode;           // of the side that cancels
    };
    const Case cases[] = {{"clean", -1, false, 0},
                          {"line lost mid-file", 60000, false, exit_code::kCarrierLost},
                          {"cancelled before a file was done", -1, true, exit_code::kLocalCancel}};
    for (const Case& c : cases) {
        LineOptions options;
        options.aToB.carrierLossAfter = c.carrierLossAfter;
        TwoEngineLine line(options);
        for (Engine* e : {&line.a, &line.b}) e->SetSetting("KeepAborted", "1");
        for (int i = 0; i < 4; ++i) {
            // Seeds 1 to 4 and 9 to 12 give the eight files different contents.
            line.a.Offer("A" + std::to_string(i) + ".BIN", RandomBytes(40000, 1 + i));
            line.b.Offer("B" + std::to_string(i) + ".BIN", RandomBytes(40000, 9 + i));
        }
        // Both counts are taken with the engines alive, so what they hold since construction drops
        // out of the comparison.
        size_t descriptorsBefore = OpenDescriptors();
        size_t windowsBefore = plat::GetTopLevelWindows().size();
        line.StartBoth();
        if (c.cancel) {
            // 20000 is half of a 40000-byte file, so the cancel lands while a is still receiving.
            line.RunUntil([&] { return line.a.module.counters.RxFilePosition > 20000; });
            line.a.host.SetAbortRequest(1);
            line.a.module.driver.CancelCount = 4;
        }
        ASSERT_TRUE(line.Run().finished) << c.name;
        EXPECT_EQ(line.a.exitCode(), c.exitCode) << c.name;
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << c.name;
        EXPECT_EQ(plat::GetTopLevelWindows().size(), windowsBefore) << c.name;
    }
}

}  // namespace
}  // namespace zv::test
