// The transmitter against the test's own receiver: what goes on the line
// decodes to exactly the files, inside the window and the queue limit, and
// the sender reacts to acknowledgements, NAKs, SEEKs, silence and a file
// that changes under it as it must.

#include "transfer/transmitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(Transmitter, FilesGoOutBlockByBlockAndDecodeToExactlyThemselves) {
    struct Case {
        std::string block;
        std::string minimal;
        std::string substitution;
    };
    const Case cases[] = {{"1024", "0", "1"}, {"1024", "1", "1"}, {"4096", "1", "0"}, {"256", "0", "0"}};
    for (const Case& c : cases) {
        SenderFixture f(19200);
        f.h.SetSetting("BlockSize", c.block);
        f.h.SetSetting("MinimalBlocks", c.minimal);
        f.h.SetSetting("CodeSubstitution", c.substitution);
        uint16_t bs = static_cast<uint16_t>(std::stoi(c.block));
        std::vector<std::pair<std::string, Bytes>> files = {
            {"EMPTY.BIN", {}},
            {"ONE.BIN", {0x1B}},
            {"LESS.BIN", RandomBytes(bs - 1u, 1)},
            {"EXACT.BIN", RandomBytes(bs, 2)},
            {"MORE.BIN", RandomBytes(bs + 1u, 3)},
            {"SPECIAL.BIN", Bytes(3000, 0)},
            {"RANDOM.BIN", RandomBytes(20000, 4)},
        };
        const uint8_t specials[] = {0x02, 0x11, 0x13, 0x18, 0x1B, 0x1E, 0x0D, 0x40};
        for (size_t i = 0; i < files[5].second.size(); ++i) files[5].second[i] = specials[i % 8];
        std::vector<std::string> names;
        for (auto& [name, data] : files) names.push_back(f.AddFile(name, data));
        f.Start(names);
        ASSERT_TRUE(f.Run()) << c.block;
        ASSERT_EQ(f.stub.files.size(), files.size()) << c.block;
        for (size_t i = 0; i < files.size(); ++i) {
            const ReceivedFile& got = f.stub.files[i];
            EXPECT_EQ(got.name, files[i].first) << c.block;
            EXPECT_EQ(got.fileNumber, i + 1) << c.block;
            EXPECT_EQ(got.blockSize, bs);
            EXPECT_EQ(got.size, files[i].second.size());
            EXPECT_EQ(got.blocks, (got.size + bs - 1) / bs) << got.name;
            EXPECT_EQ(got.blocksSeen.size(), got.blocks) << got.name;
            EXPECT_TRUE(got.data == files[i].second) << got.name << " block " << c.block;
            EXPECT_TRUE(got.closed) << got.name;
        }
        EXPECT_EQ(f.stub.badFrames, 0);
        EXPECT_EQ(f.h.module.driver.FilesSent, files.size());
        EXPECT_EQ(f.h.exitCode(), 0);
        if (c.minimal == "0") {
            for (uint8_t code : f.stub.dataCodes) EXPECT_EQ(code, 'D');
        }
    }
}

TEST(Transmitter, TheWindowHoldsUntilAnAckMovesIt) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    f.Start({f.AddFile("BIG.BIN", RandomBytes(20 * 1024, 5))});
    f.RunUntil([] { return false; }, 10000);
    // With the window full and no answer, the oldest block goes again, each
    // time after twice the wait: the last ones may have vanished whole.
    EXPECT_THAT(f.stub.dataBlocks, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 1, 1));
    f.stub.SendAck(3);
    f.RunUntil([] { return false; }, 500);
    EXPECT_EQ(f.stub.dataBlocks.back(), 11);
    EXPECT_EQ(f.stub.dataBlocks.size(), 13u);
}

TEST(Transmitter, TheTransmitQueueStaysBelowItsLimitPlusOneBlock) {
    SenderFixture f(9600);
    size_t deepest = 0;
    f.h.host.onService = [&](ServiceSlot) { deepest = std::max(deepest, f.h.host.txQueue.size()); };
    f.Start({f.AddFile("A.BIN", RandomBytes(30000, 6))});
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.h.module.transmit.QueueLimit, 9600 / 16);
    // A block of 1024 with its framing and a few escapes.
    EXPECT_LE(deepest, 9600u / 16 + 1024 + 100);
}

TEST(Transmitter, OneStepSendsSeveralBlocksInOrderWithinTheQueueLimitAndTheWindow) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    size_t deepest = 0;
    f.h.host.onService = [&](ServiceSlot) { deepest = std::max(deepest, f.h.host.txQueue.size()); };
    f.Start({f.AddFile("BIG.BIN", RandomBytes(20 * 1024, 5))});
    uint16_t mostInOneSlice = 0;
    for (int i = 0; i < 20000 && f.h.module.transmit.LastSent < 8; ++i) {
        uint16_t before = f.h.module.transmit.LastSent;
        f.h.Slice();
        mostInOneSlice = std::max<uint16_t>(mostInOneSlice, f.h.module.transmit.LastSent - before);
        f.Step(1);
    }
    f.RunUntil([] { return false; }, 10000);
    // At 115200 the queue limit (5000 - 1024 - 100) lets three blocks
    // follow the first before the queue is full; the window stops at 8.
    EXPECT_EQ(mostInOneSlice, 4);
    EXPECT_LE(deepest, f.h.module.transmit.QueueLimit + 1024u + 100u);
    // Then nothing new: with no answer, only the oldest block goes again,
    // as the quiet-line probe.
    ASSERT_GE(f.stub.dataBlocks.size(), 8u);
    std::vector<uint16_t> firstEight(f.stub.dataBlocks.begin(), f.stub.dataBlocks.begin() + 8);
    EXPECT_THAT(firstEight, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_THAT(std::vector<uint16_t>(f.stub.dataBlocks.begin() + 8, f.stub.dataBlocks.end()), Each(1));
}

TEST(Transmitter, StreamingSendsEverythingAndFinishesOnTheFinalAck) {
    SenderFixture f;
    f.h.SetSetting("DisableAck", "1");
    f.stub.ackEveryBlock = false;
    f.Start({f.AddFile("S.BIN", RandomBytes(10 * 1024, 7))});
    f.RunUntil([] { return false; }, 20000);
    EXPECT_EQ(f.stub.dataBlocks.size(), 10u);
    EXPECT_FALSE(f.stub.files[0].closed);
    f.stub.SendAck(10);
    ASSERT_TRUE(f.Run());
    EXPECT_TRUE(f.stub.files[0].data == RandomBytes(10 * 1024, 7));
    EXPECT_EQ(f.h.exitCode(), 0);
}

TEST(Transmitter, ANakResendsThatBlockOnlyAndTheLastBlockOnceMore) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    f.h.SetSetting("AckWindow", "16");
    f.Start({f.AddFile("N.BIN", RandomBytes(10 * 1024, 8))});
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 10; }, 10000);
    f.stub.SendNak(3);
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 12; }, 5000);
    EXPECT_THAT(std::vector<uint16_t>(f.stub.dataBlocks.begin() + 10, f.stub.dataBlocks.end()), ElementsAre(3, 10));
    EXPECT_EQ(f.stub.dataCodes[10], 'D');   // a resent block is never in sequence
    f.stub.SendAck(10);
    ASSERT_TRUE(f.Run());
    EXPECT_THAT(f.h.errorLog(), HasSubstr("Tx Error 1: Resending block 3 (10)"));
}

TEST(Transmitter, ASeekToBlockOneStartsOverFromThere) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    f.Start({f.AddFile("K.BIN", RandomBytes(5 * 1024, 9))});
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 5; }, 10000);
    f.stub.SendSeek(1);
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 6; }, 5000);
    EXPECT_EQ(f.stub.dataBlocks.back(), 1);
    EXPECT_EQ(f.h.module.transmit.LastAcked, 0);
    // Nothing is acknowledged yet: once every block has gone out again the
    // file still waits for its ACK instead of passing as sent.
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 10; }, 5000);
    f.RunUntil([] { return false; }, 2000);
    EXPECT_FALSE(f.stub.files[0].closed);
    f.stub.SendAck(5);
    ASSERT_TRUE(f.Run());
    EXPECT_TRUE(f.stub.files[0].closed);
    EXPECT_TRUE(f.stub.files[0].data == RandomBytes(5 * 1024, 9));
}

// Runs `then` once, inside the first back-off pause: the sender's window
// shrinks as the pause begins, while reception goes on.
void InsideTheNextPause(SenderFixture& f, std::function<void()> then) {
    uint16_t window = f.h.module.options().AckWindow;
    f.h.host.onWait = [&f, window, then, done = false]() mutable {
        f.Step(1);
        if (!done && f.h.module.options().AckWindow < window) {
            done = true;
            then();
        }
    };
}

TEST(Transmitter, ANakThatArrivesDuringABackOffPauseIsActedOn) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    f.h.SetSetting("AckWindow", "16");
    f.Start({f.AddFile("N.BIN", RandomBytes(10 * 1024, 8))});
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 10; }, 10000);
    f.stub.SendNak(1);
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 12; }, 5000);
    // The second NAK of block 1 outnumbers its block number: a pause, and
    // the receiver asks for block 5 while it lasts.
    InsideTheNextPause(f, [&] { f.stub.SendNak(5); });
    f.stub.SendNak(1);
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 15; }, 10000);
    EXPECT_THAT(std::vector<uint16_t>(f.stub.dataBlocks.begin() + 10, f.stub.dataBlocks.end()),
                ElementsAre(1, 10, 1, 10, 5));
}

TEST(Transmitter, AnAckFromTheSeekBackPauseDoesNotUndoTheSeek) {
    SenderFixture f;
    f.stub.ackEveryBlock = false;
    f.h.SetSetting("AckWindow", "4");
    f.Start({f.AddFile("S.BIN", RandomBytes(20 * 1024, 10))});
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 4; }, 10000);
    f.stub.SendAck(4);
    f.RunUntil([&] { return f.stub.dataBlocks.size() == 8; }, 5000);
    // A late ACK for block 2 reaches the sender while it pauses for the
    // seek back: the window stays where the SEEK put it.
    InsideTheNextPause(f, [&] { f.stub.SendAck(2); });
    f.stub.SendSeek(6);
    f.RunUntil([] { return false; }, 5000);
    // 6 and 7 fill the window again; with no answer, 5, the oldest, again,
    // each time after twice the wait.
    EXPECT_THAT(std::vector<uint16_t>(f.stub.dataBlocks.begin() + 8, f.stub.dataBlocks.end()),
                ElementsAre(6, 7, 5, 5));
    EXPECT_EQ(f.h.module.transmit.LastAcked, 4);
}

// Nothing answers an empty file. A RESTART that comes before any answer to
// the file after it may be the receiver's word that the empty file's HEADER
// was damaged: both go again, and count once. After an answer, in an
// earlier step or earlier in the same read, it is the current file's alone.
TEST(Transmitter, ARestartBeforeTheNextFileIsAnsweredSendsTheEmptyFileAgain) {
    enum class Order { RestartAlone, AnswerStepsBefore, RestartThenAnswer, AnswerThenRestart };
    for (Order order : {Order::RestartAlone, Order::AnswerStepsBefore, Order::RestartThenAnswer,
                        Order::AnswerThenRestart}) {
        SCOPED_TRACE(static_cast<int>(order));
        SenderFixture f;
        f.stub.ackEveryBlock = false;
        f.h.SetSetting("AckWindow", "16");
        f.Start({f.AddFile("EMPTY.TXT", {}), f.AddFile("NEXT.BIN", RandomBytes(3000, 12))});
        f.RunUntil([&] { return !f.stub.dataBlocks.empty(); }, 10000);
        switch (order) {
            case Order::RestartAlone: f.stub.Send('P'); break;
            case Order::AnswerStepsBefore:
                f.stub.SendAck(1);
                f.RunUntil([&] { return f.h.module.transmit.LastAcked == 1; }, 5000);
                f.stub.Send('P');
                break;
            case Order::RestartThenAnswer: f.stub.Send('P'); f.stub.SendNak(1); break;
            case Order::AnswerThenRestart: f.stub.SendNak(1); f.stub.Send('P'); break;
        }
        f.stub.ackEveryBlock = true;
        ASSERT_TRUE(f.Run());
        std::vector<std::string> headers;
        for (const ReceivedFile& file : f.stub.files) headers.push_back(file.name);
        if (order == Order::RestartAlone || order == Order::RestartThenAnswer) {
            EXPECT_THAT(headers, ElementsAre("EMPTY.TXT", "NEXT.BIN", "EMPTY.TXT", "NEXT.BIN"));
        } else {
            EXPECT_THAT(headers, ElementsAre("EMPTY.TXT", "NEXT.BIN", "NEXT.BIN"));
        }
        EXPECT_TRUE(f.stub.files.back().data == RandomBytes(3000, 12));
        EXPECT_EQ(f.h.module.driver.FilesSent, 2);
        EXPECT_EQ(f.h.exitCode(), 0);
    }
}

// The same at the end of the batch: after this side's END, a RESTART can
// only be for an empty file's HEADER, and the file goes again.
TEST(Transmitter, ARestartAfterTheEndSendsTheLastEmptyFileAgain) {
    SenderFixture f;
    f.Start({f.AddFile("ONE.BIN", RandomBytes(2000, 13)), f.AddFile("EMPTY.TXT", {})});
    f.RunUntil([&] { return f.stub.endSeen; }, 10000);
    f.stub.Send('P');
    ASSERT_TRUE(f.Run());
    std::vector<std::string> headers;
    for (const ReceivedFile& file : f.stub.files) headers.push_back(file.name);
    EXPECT_THAT(headers, ElementsAre("ONE.BIN", "EMPTY.TXT", "EMPTY.TXT"));
    EXPECT_EQ(f.h.module.driver.FilesSent, 2);
    EXPECT_EQ(f.h.exitCode(), 0);
}

TEST(Transmitter, FiveSilentTimeoutsEndTheTransferWithFiveOrElevenUnderCts) {
    for (bool ctsHeld : {false, true}) {
        SenderFixture f;
        f.stub.ackEveryBlock = false;
        f.Start({f.AddFile("T.BIN", RandomBytes(3000, 10))});
        f.RunUntil([&] { return f.stub.dataBlocks.size() == 3; }, 10000);
        if (ctsHeld) f.h.host.comFlags = kHeldByCts;
        f.RunUntil([&] { return f.h.exitCode() != 0; }, 10 * 60 * 1000);
        EXPECT_EQ(f.h.exitCode(), ctsHeld ? exit_code::kCtsLockup : exit_code::kNoResponse);
        EXPECT_THAT(f.h.errorLog(), HasSubstr(ctsHeld ? "CTS lockup!\r\n" : "Too many timeouts!\r\n"));
        EXPECT_THAT(f.h.errorLog(), HasSubstr("ACK timeout, resend"));
        f.RunUntil([] { return false; }, 1000);
        EXPECT_EQ(f.h.module.transmit.TxResult, 'e');
    }
}

TEST(Transmitter, AFileThatShrinksWhileSentRestartsFromItsNewSize) {
    SenderFixture f;
    Bytes data = RandomBytes(8 * 1024, 11);
    std::string path = f.h.dir / f.AddFile("SHRINK.BIN", data);
    f.stub.onData = [&](StubReceiver& stub, uint8_t, uint16_t block) {
        if (block == 2 && stub.files.size() == 1) std::filesystem::resize_file(path, 1500);
    };
    f.h.SetSetting("FileBuffering", "0");   // every block read from the disk
    f.Start({"SHRINK.BIN"});
    ASSERT_TRUE(f.Run());
    EXPECT_THAT(f.h.errorLog(), HasSubstr("Read failure at "));
    EXPECT_THAT(f.h.errorLog(), HasSubstr("Restarting file"));
    ASSERT_EQ(f.stub.files.size(), 2u);
    EXPECT_EQ(f.stub.files[1].fileNumber, 2);
    EXPECT_EQ(f.stub.files[1].size, 1500u);
    EXPECT_TRUE(f.stub.files[1].data == Bytes(data.begin(), data.begin() + 1500));
    EXPECT_EQ(f.h.exitCode(), 0);
}

TEST(Transmitter, AFileThatCannotBeOpenedStillUsesUpItsNumber) {
    SenderFixture f;
    f.AddFile("A.BIN", {1});
    f.AddFile("B.BIN", {2});
    f.AddFile("C.BIN", {3});
    f.Start({"A.BIN", "B.BIN", "C.BIN"});
    plat::DeleteFile(f.h.dir / "B.BIN");   // listed, then gone
    ASSERT_TRUE(f.Run());
    ASSERT_EQ(f.stub.files.size(), 2u);
    EXPECT_EQ(f.stub.files[0].fileNumber, 1);
    EXPECT_EQ(f.stub.files[1].fileNumber, 3);
    EXPECT_THAT(f.h.errorLog(), HasSubstr("Can't open transmit file '"));
}

// Before any file moves: a remote that takes no segments cannot be sent it.
TEST(Transmitter, AFileOfMoreThan65535BlocksIsRefused) {
    SenderFixture f;
    f.h.SetSetting("BlockSize", "1");
    f.Start({f.AddFile("HUGE.BIN", Bytes(70000, 'x'))});
    ASSERT_TRUE(f.Run());
    EXPECT_TRUE(f.stub.files.empty());
    EXPECT_THAT(f.h.errorLog(), HasSubstr("' (more than 65535 blocks of 1 bytes: the remote does not take files in "
                                          "segments)"));
}

TEST(Transmitter, HeaderNameFieldAndReservedBytes) {
    SenderFixture f;
    f.Start({f.AddFile("ABCDEFGH.TXT", {'x'})});
    ASSERT_TRUE(f.Run());
    auto frames = DecodeFrames(f.Sent());
    auto header = std::find_if(frames.begin(), frames.end(), [](const DecodedFrame& d) { return d.code == 'O'; });
    ASSERT_NE(header, frames.end());
    ASSERT_EQ(header->payload.size(), 46u);
    EXPECT_EQ(std::string(header->payload.begin(), header->payload.begin() + 13), std::string("ABCDEFGH.TXT\0", 13));
    EXPECT_EQ(Bytes(header->payload.begin() + 26, header->payload.end()), Bytes(20, 0));
}

// A remote that takes no real names gets the DOS name in the HEADER; this
// side still shows the file by the name the user knows, in its own case.
TEST(Transmitter, TheFileIsShownUnderItsOwnNameWhateverTheRemoteIsGiven) {
    SenderFixture f;
    f.Start({f.AddFile("Odd Name.Bin", {'x'})});
    std::string shown;
    ASSERT_TRUE(f.RunUntil([&] {
        if (shown.empty()) shown = f.h.control(116);
        return false;
    }));
    ASSERT_EQ(f.stub.files.size(), 1u);
    EXPECT_EQ(f.stub.files[0].name, "ODD_NAME.BIN");
    EXPECT_EQ(shown, "Odd Name.Bin (1 blocks, 1 bytes)");
    EXPECT_THAT(f.h.errorLog(), HasSubstr("Transmitting file: Odd Name.Bin (1 blocks, 1 bytes)"));
}

TEST(Transmitter, MinimalBlocksUseShortFormsWhileInSequence) {
    SenderFixture f;
    f.h.SetSetting("MinimalBlocks", "1");
    Bytes data = RandomBytes(3 * 1024, 12);
    f.Start({f.AddFile("M.BIN", data)});
    ASSERT_TRUE(f.Run());
    ASSERT_GE(f.stub.dataCodes.size(), 3u);
    EXPECT_EQ(f.stub.dataCodes[0], 'D');
    for (size_t i = 1; i < f.stub.dataCodes.size(); ++i) EXPECT_NE(f.stub.dataCodes[i], 'D') << i;
    EXPECT_TRUE(f.stub.files[0].data == data);
}

TEST(Transmitter, ANewTableForTheLoadGoesAsEAStableOneAsF) {
    SenderFixture f;
    f.h.SetSetting("MinimalBlocks", "1");
    Bytes data(3 * 1024, 0);
    for (int i = 0; i < 6; ++i) data[2048 + 100 * i] = 0x91;   // six bytes equal to a substitute in block 3
    f.Start({f.AddFile("DFE.BIN", data)});
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(std::string(f.stub.dataCodes.begin(), f.stub.dataCodes.end()), "DFE");
    EXPECT_TRUE(f.stub.files[0].data == data);
}

}  // namespace
}  // namespace zv::test
