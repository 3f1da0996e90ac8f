// A line that starts to echo once the transfer is under way, told from two
// real peers that happen to send byte-identical frames.

#include "protocol/echo_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "support/two_engine_line.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kEchoMessage[] = "The line echoes this side's packets back: is Zarvane running at the other end?";

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// A modem that falls back to command mode in the middle of a file: from
// then on a hears its own frames. It says so and ends as for a remote that
// does not answer, well before its time-outs would have ended it.
TEST(EchoAfterHandshake, IsToldAndEndsTheTransfer) {
    LineOptions o;
    o.bitsPerSecond = 19200;
    o.latencyMs = 30;
    TwoEngineLine line(o);
    line.a.KeepErrorLog();
    line.a.Offer("BIG.BIN", RandomBytes(300000, 1));
    line.StartBoth(true, false);
    line.RunUntil([&] { return line.b.counters().RxFilePosition >= 50000; }, 10 * 60 * 1000);
    ASSERT_GE(line.b.counters().RxFilePosition, 50000);
    line.EchoToA();
    auto run = line.RunUntil([&] { return line.a.finished(); }, 10 * 60 * 1000);
    ASSERT_TRUE(line.a.finished());
    EXPECT_LT(run.elapsedMs, 40000);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNoResponse);
    std::string log = line.a.errorLog();
    EXPECT_THAT(log, HasSubstr(std::string(kEchoMessage) + "\r\n"));
    EXPECT_EQ(log.find("The line echoes"), log.rfind("The line echoes"));
}

// Both sides send the same file at the same time: their HEADERs, names
// frames and DATA blocks are byte for byte alike. That is a hint, and the
// probe goes out, but a real remote answers with its own number: both
// files arrive whole and nobody speaks of an echo.
TEST(EchoAfterHandshake, TwoPeersSendingTheSameFileAreNotAnEcho) {
    LineOptions o;
    o.bitsPerSecond = 19200;
    o.latencyMs = 30;
    TwoEngineLine line(o);
    const std::vector<uint8_t> data = RandomBytes(200000, 2);
    for (Engine* e : {&line.a, &line.b}) {
        e->KeepErrorLog();
        e->Offer("SAME.BIN", data);
    }
    line.StartBoth();
    ASSERT_TRUE(line.Run(20 * 60 * 1000).finished);
    EXPECT_GT(line.a.module.handshake.echoWatch.probesSent + line.b.module.handshake.echoWatch.probesSent, 0u);
    for (Engine* e : {&line.a, &line.b}) {
        EXPECT_EQ(e->exitCode(), 0);
        EXPECT_TRUE(e->Received("SAME.BIN") == data);
        EXPECT_THAT(e->errorLog(), Not(HasSubstr("The line echoes")));
    }
}

}  // namespace
}  // namespace zv::test
