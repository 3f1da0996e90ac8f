// Reception: frames collected from the byte stream at any granularity, the
// cancel watch, overflow, XON/XOFF dropping, bad codes, the receive time-out
// and the repeated-error limit.

#include "protocol/reception.h"

#include <gtest/gtest.h>

#include <random>

#include "support/frames.h"
#include "support/module_harness.h"
#include "ui/format.h"

namespace zv::test {
namespace {

class ReceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        // Set after Start, because a start loads the settings and could replace the path.
        h.module.options().ErrorLogFile = h.errorLogPath();
    }
    // Appends to whatever the module has not read yet and pumps once, so a test decides how the
    // bytes are split over pumps.
    void Feed(const Bytes& bytes) {
        h.host.toModule.insert(h.host.toModule.end(), bytes.begin(), bytes.end());
        ReceivePump(h.module);
    }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    ModuleHarness h;
};

TEST_F(ReceptionTest, FramesArriveTheSameAtEveryGranularity) {
    ReadyFields reply;
    reply.window = 5;
    reply.fileCount = 3;
    Bytes stream = Join({{'l', 'o', 'g', 'i', 'n', ':', ' ', 0x0D, 'Z', 'V', '*'},   // noise and start sequence
                         Frame('Q', ReadyPayload(reply)),
                         {0x0D},
                         Frame('?'),                                              // a code nobody knows
                         {0x02, 0x02, 0x02},                                      // several STX before the code
                         Frame('R', ReadyPayload(reply)),
                         {0x02, 0x1B}});                                          // an empty frame
    std::mt19937 random(3);
    for (int split : {0, 1, 2, 7, -1}) {
        ModuleHarness fresh;
        fresh.Start();
        fresh.module.options().ErrorLogFile = fresh.errorLogPath();
        size_t at = 0;
        while (at < stream.size()) {
            size_t n = split > 0 ? static_cast<size_t>(split)
                       : split < 0 ? 1 + random() % 40
                                   : stream.size();
            n = std::min(n, stream.size() - at);
            fresh.host.toModule.insert(fresh.host.toModule.end(), stream.begin() + static_cast<long>(at),
                                       stream.begin() + static_cast<long>(at + n));
            ReceivePump(fresh.module);
            at += n;
        }
        EXPECT_EQ(fresh.module.handshake.RemoteReadyType, ReadyType::Reply) << split;
        EXPECT_EQ(fresh.module.handshake.RemoteFileCount, 3) << split;
        EXPECT_EQ(fresh.module.reception.RxFill, 0) << split;
        EXPECT_EQ(fresh.module.reception.repeatCount, 1) << split;   // the one bad code
        EXPECT_NE(fresh.errorLog().find("Bad message code '63'"), std::string::npos) << split;
    }
}

TEST_F(ReceptionTest, FourCanInARowAreTheRemotesCancel) {
    // The 'x' breaks the run after three, so the last 0x18 counts as 1. The next Feed brings three
    // more and completes four: the count carries over between pumps.
    Feed({0x18, 0x18, 0x18, 'x', 0x18});
    EXPECT_EQ(h.module.driver.ExitCode, 0);
    EXPECT_EQ(h.module.driver.CancelCount, 1);
    Feed({0x18, 0x18, 0x18});
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kRemoteCancel);
}

TEST_F(ReceptionTest, AnUnterminatedFrameOverflowsAtItsLastByte) {
    // Room for a full DATA frame of the largest block with every byte escaped.
    EXPECT_EQ(kRxBufferSize, 8218);
    // One byte less than the buffer size: 0x02 and 8216 times 'a' still fit without a complaint.
    // The next byte, 'z' (122), finds 8217 stored, is logged as the overflow, and becomes the
    // first byte of the emptied buffer.
    Bytes frame(8217, 'a');
    frame[0] = 0x02;
    Feed(frame);
    EXPECT_EQ(h.module.reception.RxFill, 8217);
    EXPECT_EQ(h.errorLog().find("RxBuf"), std::string::npos);
    Feed({'z'});
    EXPECT_NE(h.errorLog().find("RxBuf Overflow! n=8217 m=8218 c=122\r\n"), std::string::npos);
    EXPECT_EQ(h.module.reception.RxFill, 1);
    EXPECT_EQ(h.module.reception.RxBuffer[0], 'z');
}

TEST_F(ReceptionTest, XonXoffBytesAreDroppedOnlyUnderXonHandshake) {
    struct Case {
        bool xon;
        bool alt;
        int stored;   // of 02 11 13 91 93
    };
    // With XON off all five bytes stay. With XON and AltEncoding the bytes 11 13 91 93 go and only
    // 02 is left; without AltEncoding 91 and 93 are kept too, which leaves three.
    for (Case c : {Case{false, true, 5}, Case{true, true, 1}, Case{true, false, 3}}) {
        h.module.reception.RxFill = 0;
        h.module.options().XonHandshake = c.xon;
        h.module.options().AltEncoding = c.alt;
        Feed({0x02, 0x11, 0x13, 0x91, 0x93});
        EXPECT_EQ(h.module.reception.RxFill, c.stored) << c.xon << c.alt;
    }
}

TEST_F(ReceptionTest, SilenceWithoutAnIncomingFileNeverTimesOut) {
    for (int i = 0; i < 100; ++i) {
        // Each step is longer than the 23000 that fires a timeout in the next test, so it is the
        // missing incoming file that keeps the line quiet.
        h.clock.Advance(30000);
        ReceivePump(h.module);
    }
    EXPECT_EQ(h.module.output.RxErrorLineCount, 0);
    EXPECT_EQ(h.module.driver.ExitCode, 0);
}

// A side that only receives and hears nothing more gives up after as long
// a silence as a sender waits for its acknowledgements (five time-outs of
// the block-time budget and 20 s), and never before five receive time-outs.
TEST(ReceiveTimeouts, ASilentRemoteEndsAReceiveOnlySideAsOneThatDoesNotAnswer) {
    struct Case {
        int32_t blockTimeBudget;   // ms
        int timeouts;              // receive time-outs of 22 s that end it
    };
    for (Case c : {Case{0, 5}, Case{1422, 5}, Case{17066, 9}}) {
        ModuleHarness h;
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        h.module.handshake.BlockTimeBudget = c.blockTimeBudget;
        h.OpenIncomingFile();
        for (int i = 1; i <= c.timeouts; ++i) {
            EXPECT_EQ(h.module.driver.ExitCode, 0) << c.blockTimeBudget << " after " << i - 1;
            ReceivePump(h.module);   // arms the deadline
            h.clock.Advance(23000);
            ReceivePump(h.module);   // fires it
        }
        EXPECT_EQ(h.module.output.RxErrorLineCount, c.timeouts);
        EXPECT_EQ(h.module.driver.ExitCode, exit_code::kNoResponse) << c.blockTimeBudget;
        EXPECT_NE(h.errorLog().find(Format("Remote not responding! Nothing came for %d s.\r\n", c.timeouts * 400 * 10 / 182)),
                  std::string::npos)
            << h.errorLog();
        EXPECT_EQ(h.errorLog().find("Excessive repeated errors"), std::string::npos);
        BfClose(h.module.receive.RxFile);
    }
}

// A remote that sends now and then something that is no good frame (a lone
// ESC, a frame that fails its check or has no known code, a frame that never
// ends) is as good as silent: its time-outs are counted and the transfer
// ends as for a silent remote. Good frames keep it going.
TEST_F(ReceptionTest, OnlyGoodFramesHoldOffTheReceiveTimeout) {
    ReadyFields reply;
    Bytes damaged = Frame('D', Bytes(40, 0x41));
    damaged[10] ^= 0x01;
    struct Case {
        const char* what;
        Bytes sent;
        int every;           // seconds
        int16_t exitCode;
    };
    const Case cases[] = {
        {"a lone ESC", {0x1B}, 15, exit_code::kNoResponse},
        {"a damaged DATA", damaged, 15, exit_code::kNoResponse},
        {"an unknown code", Frame('?', Bytes(8, 0x41)), 15, exit_code::kNoResponse},
        {"a frame a byte at a time", {'x'}, 10, exit_code::kNoResponse},
        {"a good READY", Frame('Q', ReadyPayload(reply)), 15, 0},
    };
    for (const Case& c : cases) {
        ModuleHarness fresh;
        fresh.Start();
        fresh.module.options().ErrorLogFile = fresh.errorLogPath();
        fresh.OpenIncomingFile();
        auto feed = [&](const Bytes& bytes) {
            fresh.host.toModule.insert(fresh.host.toModule.end(), bytes.begin(), bytes.end());
            ReceivePump(fresh.module);
        };
        if (std::string(c.what) == "a frame a byte at a time") feed(Join({{0x02, 'F'}, Bytes(20, 'y')}));
        for (int second = 1; second <= 30 * 60 && fresh.module.driver.ExitCode == 0; ++second) {
            fresh.clock.Advance(1000);
            if (second % c.every == 0) feed(c.sent);
            ReceivePump(fresh.module);
        }
        EXPECT_EQ(fresh.module.driver.ExitCode, c.exitCode) << c.what;
        if (c.exitCode != 0) {
            EXPECT_NE(fresh.errorLog().find("Remote not responding! Nothing came for"), std::string::npos) << c.what;
        }
        BfClose(fresh.module.receive.RxFile);
    }
}

TEST_F(ReceptionTest, ASuccessOrAnotherCodeBreaksTheRun) {
    // 19 is one short of the default limit. Without the break by -101 the second 19 would run on
    // to 38 and end the transfer.
    for (int i = 0; i < 19; ++i) CountRepeatedError(h.module, 101);
    CountRepeatedError(h.module, -101);
    for (int i = 0; i < 19; ++i) CountRepeatedError(h.module, 101);
    CountRepeatedError(h.module, 102);
    EXPECT_EQ(h.module.driver.ExitCode, 0);
    // A limit of 1 is met only after the 8-bit count wraps.
    h.module.options().MaxError = 1;
    // The first call for a new code leaves the count at 1 without ending the transfer; 256 more
    // take it to 257, which 8 bits hold as 1, the limit.
    CountRepeatedError(h.module, 103);
    EXPECT_EQ(h.module.driver.ExitCode, 0);
    for (int i = 0; i < 256; ++i) CountRepeatedError(h.module, 103);
    EXPECT_EQ(h.module.driver.ExitCode, exit_code::kRepeatedErrors);
}

// A remote that keeps starting frames it never finishes well (each
// one a few bytes, ended by the next) gets the mid-frame allowance afresh
// with every STX, and so holds the receiver with no good frame at all.
TEST(ReceiveTimeout, FramesStartedOverAndOverDoNotHoldOffTheTimeout) {
    Bytes damaged = Frame('D', Bytes(40, 0x41));
    damaged[10] ^= 0x01;
    for (uint32_t rate : {0u, 115200u}) {
        ModuleHarness fresh;
        fresh.Start();
        fresh.module.options().ErrorLogFile = fresh.errorLogPath();
        fresh.module.options().LinkRate = rate;
        fresh.OpenIncomingFile();
        auto feed = [&](const Bytes& bytes) {
            fresh.host.toModule.insert(fresh.host.toModule.end(), bytes.begin(), bytes.end());
            ReceivePump(fresh.module);
        };
        int burst = 0;
        for (int second = 1; second <= 30 * 60 && fresh.module.driver.ExitCode == 0; ++second) {
            fresh.clock.Advance(1000);
            if (second % 10 == 0) {
                // End the frame left open (bad code or bad CRC, alternately,
                // so no one error repeats), start another, then one more byte.
                Bytes start = {0x1B, 0x02, static_cast<uint8_t>(burst++ % 2 ? '?' : 'D')};
                start.insert(start.end(), 10, 'y');
                feed(start);
                feed({'y'});
            }
            ReceivePump(fresh.module);
        }
        EXPECT_GT(fresh.module.output.RxErrorLineCount, 0) << "rate " << rate;
        EXPECT_NE(fresh.errorLog().find("Receive timeout"), std::string::npos) << "rate " << rate;
        // A side that only receives ends as with a remote that does not answer.
        EXPECT_EQ(fresh.module.driver.ExitCode, exit_code::kNoResponse) << "rate " << rate;
        BfClose(fresh.module.receive.RxFile);
    }
}

}  // namespace
}  // namespace zv::test
