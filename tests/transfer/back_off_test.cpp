// The transmitter's back-off after errors: how far it narrows the window and
// how long it pauses, against a module whose time moves only with the test.

#include "transfer/back_off.h"

#include <gtest/gtest.h>

#include "support/module_harness.h"

namespace zv::test {
namespace {

class BackOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        // Time moves only when the test moves it.
        h.host.onService = nullptr;
    }
    ModuleHarness h;
};

TEST_F(BackOffTest, NarrowsTheWindowAndPausesAFewBlockTimes) {
    h.module.options().BlockSize = 1024;
    h.module.options().LinkRate = 2400;
    h.module.handshake.BlockTimeBudget = ComputeBlockTimeBudget(1024, 2400);
    EXPECT_EQ(h.module.handshake.BlockTimeBudget, 1024 * 10000 / 2400 * 4);
    h.host.onService = [this](ServiceSlot) { h.clock.Advance(1); };
    int64_t start = h.clock.Elapsed();
    BackOff(h.module, 1);
    EXPECT_EQ(h.module.options().AckWindow, 7);
    EXPECT_NE(h.errorLog().find("Window: 7  Block size: 1024"), std::string::npos);
    // No rate measured yet: four block times at the line rate.
    EXPECT_NEAR(h.clock.Elapsed() - start, h.module.handshake.BlockTimeBudget, 20);

    h.module.options().AckWindow = 2;
    BackOff(h.module, 1);
    EXPECT_EQ(h.module.options().AckWindow, 2);
}

TEST_F(BackOffTest, PausesAtMostTheBlockTimeBudget) {
    h.module.options().LinkRate = 19200;
    h.module.handshake.BlockTimeBudget = ComputeBlockTimeBudget(1024, 19200);
    h.module.transmit.HeaderBlockSize = 1024;
    h.host.onService = [this](ServiceSlot) { h.clock.Advance(1); };
    struct Case {
        uint16_t cps;
        int64_t pauseMs;
    };
    // A measured rate well above the line's gives four block times at that
    // rate; a rate that has collapsed (or wrapped) must not give a pause of
    // minutes.
    for (Case c : {Case{19200, 4 * 1024 * 1000 / 19200}, Case{3, h.module.handshake.BlockTimeBudget}}) {
        h.module.counters.TxCps = c.cps;
        h.module.transmit.pauses = {};   // no earlier pause to judge
        int64_t start = h.clock.Elapsed();
        BackOff(h.module, 1);
        EXPECT_NEAR(h.clock.Elapsed() - start, c.pauseMs, 20) << c.cps << " cps";
    }
}

TEST_F(BackOffTest, EndsAtOnceWhenTheTransferFails) {
    h.module.handshake.BlockTimeBudget = 100000;
    h.host.onService = [this](ServiceSlot) { h.clock.Advance(1); };
    h.host.toModule.assign(4, 0x18);   // the remote cancels during the pause
    int64_t start = h.clock.Elapsed();
    BackOff(h.module, 1);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kRemoteCancel);
    EXPECT_LT(h.clock.Elapsed() - start, 1000);
}

}  // namespace
}  // namespace zv::test
