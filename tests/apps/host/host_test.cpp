/*
 * Pins two small conversions to worked values: a numeric line rate to a 16-bit word, and the text
 * of a final message to an exit code.
 */
#include "transfer_loop/host.h"
#include "host/host_records.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

TEST(HostTest, RateWordTakesTheCodeOrTheNearestCodeBelow) {
    struct Case {
        uint32_t rate;
        uint16_t word;
    };
    // 115200 does not fit in 16 bits and shares the word of 56000, the nearest below.
    const Case cases[] = {{2400, 0xFF14},   {9600, 0xFF16},   {38400, 0xFF1B},  {56000, 0xFF1F},
                          {57600, 57600},   {115200, 0xFF1F}, {128000, 0xFF23}, {230400, 0xFF23},
                          {256000, 0xFF27}, {921600, 0xFF27}, {1200, 0xFF13},   {7200, 7200}};
    for (const Case& c : cases) EXPECT_EQ(zv::RateWord(c.rate), c.word) << c.rate;
}

TEST(HostTest, ExitCodeComesFromTheFinalMessage) {
    EXPECT_EQ(ExitCodeOfMessage("Transfer aborted.  Exit code = 10"), 10);
    // The last code in the text wins.
    EXPECT_EQ(ExitCodeOfMessage("x Exit code = 2 y Exit code = 5"), 5);
    // No code said is no success.
    EXPECT_EQ(ExitCodeOfMessage(""), 1);
}

}  // namespace
}  // namespace zarvane
