// The acknowledgement handlers and senders, against frames built by hand.

#include "transfer/acknowledgement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/extension.h"
#include "protocol/reception.h"
#include "transfer/receiver.h"
#include "support/frames.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;

class AcknowledgementTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        h.module.transmit.TxFileNumber = 3;
        h.module.transmit.blockCount = 10;
        h.host.fromModule.clear();
    }
    void Receive(uint8_t code, uint8_t file, uint16_t block, Bytes extra = {}) {
        Bytes payload = {file, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
        payload.insert(payload.end(), extra.begin(), extra.end());
        Bytes frame = Frame(code, payload);
        h.host.toModule.insert(h.host.toModule.end(), frame.begin(), frame.end());
        ReceivePump(h.module);
    }
    std::vector<DecodedFrame> Sent() { return DecodeFrames(std::exchange(h.host.fromModule, {})); }
    // A 'D' packet of block `block` (1024 bytes) of incoming file 1, whole
    // or with a data byte hit on the line.
    static constexpr bool kDamaged = true;
    void ReceiveData(uint16_t block, bool damaged = false) {
        Bytes payload = {1, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8), 0, 0, 0, 0, 0};
        payload.resize(payload.size() + 1024, 'A');
        Bytes frame = Frame('D', payload);
        if (damaged) frame[frame.size() / 2] ^= 0x01;
        h.host.toModule.insert(h.host.toModule.end(), frame.begin(), frame.end());
        ReceivePump(h.module);
    }
    ModuleHarness h;
};

TEST_F(AcknowledgementTest, AcksFoldToTheHighestNaksAndSeeksToTheLowest) {
    for (uint16_t b : {4, 7, 5}) Receive('A', 3, b);
    EXPECT_EQ(h.module.transmit.PendingAck, 7);
    Receive('A', 3, 0);    // block 0 changes nothing
    Receive('A', 3, 11);   // past the file's end: ignored
    EXPECT_EQ(h.module.transmit.PendingAck, 7);
    for (uint16_t b : {9, 6}) Receive('N', 3, b);
    EXPECT_EQ(h.module.transmit.PendingNak, 6);
    for (uint16_t b : {8, 2, 5}) Receive('S', 3, b);
    EXPECT_EQ(h.module.transmit.PendingSeek, 2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AcknowledgementTest, ALongNakActsLikeItsFirstThreeBytes) {
    Receive('M', 3, 4, Bytes(38, 0xAA));
    EXPECT_EQ(h.module.transmit.PendingNak, 4);
}

TEST_F(AcknowledgementTest, AnyNakEvenADamagedOneEndsMinimalBlocks) {
    h.module.options().MinimalBlocks = 1;
    Bytes frame = Frame('N', Bytes{3, 4, 0});
    frame[3] ^= 0x20;
    h.host.toModule.insert(h.host.toModule.end(), frame.begin(), frame.end());
    ReceivePump(h.module);
    EXPECT_EQ(h.module.options().MinimalBlocks, 0);
    EXPECT_EQ(h.module.transmit.PendingNak, 0);
    EXPECT_THAT(h.errorLog(), HasSubstr("Bad NAK CRC ("));
    EXPECT_EQ(h.module.reception.lastErrorCode, error_code::kBadNak);
}

TEST_F(AcknowledgementTest, ALaterFileIsReportedAndRestartedAnEarlierOneIgnored) {
    Receive('A', 4, 2);
    EXPECT_THAT(h.errorLog(), HasSubstr("Bad ACK batch 4 3 (2)\r\n"));
    EXPECT_THAT(h.errorLog(), HasSubstr("Restarting file (1)\r\n"));
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 'P');
    Receive('A', 2, 2);
    Receive('N', 2, 2);
    Receive('S', 2, 2);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(h.module.transmit.PendingAck, 0);
    // After the file numbers wrap, file 255's late answer is an earlier one.
    h.module.transmit.TxFileNumber = 0;
    Receive('S', 255, 2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AcknowledgementTest, SendAckClampsSuppressesAndHoldsTheLastBlockWhileOneIsMissing) {
    ReceiveRecord& r = h.module.receive;
    r.RxHeader[kHeaderFileNumber] = 6;
    WriteWord(r.RxHeader.data(), kHeaderBlocks, 10);
    SendAck(h.module, 12);
    SendAck(h.module, 10);   // the same block twice for one packet: once
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, (Bytes{6, 10, 0}));
    r.LastAckSent = 0;
    r.FirstMissing = 4;
    SendAck(h.module, 10);
    EXPECT_TRUE(Sent().empty());
    SendNak(h.module, 4);
    SendSeek(h.module, 40);
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 'N');
    EXPECT_EQ(sent[1].payload, (Bytes{6, 10, 0}));
    EXPECT_EQ(r.RxNakSeekCount, 2);
}

// A damaged copy of a block that is already here makes the receiver take the
// next block as lost. The gap it opens must start at a block that is really
// missing: one named at a block already present never closes, and the file's
// last block would be answered with SEEKs back to it instead of an ACK.
TEST_F(AcknowledgementTest, ADamagedRepeatNeverNamesABlockAlreadyPresentMissing) {
    h.OpenIncomingFile(5);
    ReceiveData(1);
    ReceiveData(2, kDamaged);
    ReceiveData(2);             // fills the gap
    ReceiveData(2, kDamaged);   // a damaged repeat: block 3 is taken as lost
    auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().code, 'N');
    EXPECT_EQ(sent.back().payload, (Bytes{1, 3, 0}));
    EXPECT_EQ(h.module.receive.FirstMissing, 3);
    for (uint16_t b = 3; b <= 5; ++b) ReceiveData(b);
    sent = Sent();
    for (const DecodedFrame& f : sent) EXPECT_NE(f.code, 'S');
    EXPECT_EQ(h.module.receive.FirstMissing, 0);
}

// After a SEEK back over a filled gap, the sender's window may hold one
// block: a damaged copy of a block already here must still be answered, or
// both sides wait for their time-outs.
TEST_F(AcknowledgementTest, ADamagedCopyOfTheBlockASeekNamedIsAnswered) {
    h.OpenIncomingFile(10);
    for (uint16_t b : {1, 2, 4, 5, 3}) ReceiveData(b);
    EXPECT_EQ(h.module.receive.FirstMissing, 0);
    Sent();
    ReceiveData(4, kDamaged);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 'A');
    EXPECT_EQ(sent[0].payload, (Bytes{1, 4, 0}));
}

// The last block, damaged and sent again, is acknowledged at once: the
// sender would otherwise wait out its time-out for an ACK that never comes.
TEST_F(AcknowledgementTest, ALastBlockThatFillsTheGapIsAcknowledged) {
    h.OpenIncomingFile(3);
    ReceiveData(1);
    ReceiveData(2);
    ReceiveData(3, kDamaged);
    ReceiveData(3);
    auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().code, 'A');
    EXPECT_EQ(sent.back().payload, (Bytes{1, 3, 0}));
}

// With held acknowledgements in force, a clean run of blocks that come
// close together is answered every second block (a quarter of the window
// of 8, at least 2) or when the ACK has waited 20 ms; the last block, a
// damaged one and every block of a file that needed a NAK are answered at
// once, the held ACK first. Without the capability every block is.
class HeldAcksTest : public AcknowledgementTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldAcksTest, ARunIsAnsweredOnceAndDamageAtOnce) {
    struct Step {
        uint16_t block;
        bool damaged = false;
        int waitMs = 0;    // before the block, with a look at the line after it
        std::string held;  // the answers after the step, as code and block: "A3N5"
        std::string plain;
    };
    const Step steps[] = {
        {1, false, 0, "A1", "A1"},
        {2, false, 0, "", "A2"},          // held
        {3, false, 0, "A3", "A3"},        // two blocks: one ACK for both
        {4, false, 0, "", "A4"},
        {5, false, 25, "A4A5", "A5"},     // the held ACK ran out; a block after a pause is answered at once
        {6, false, 0, "", "A6"},
        {7, false, 0, "A7", "A7"},
        {8, false, 0, "", "A8"},
        {9, kDamaged, 0, "A8N9", "N9"},   // damage: the held ACK, then the NAK
        {10, false, 0, "A10", "A10"},
        {9, false, 0, "A9", "A9"},
        {11, false, 0, "A11", "A11"},     // a file that needed a NAK gets every ACK
        {12, false, 0, "A12", "A12"},
    };
    const bool inForce = GetParam();
    h.module.handshake.NegotiatedWindow = 8;
    WriteWord(h.module.handshake.RemoteReady.data(), kReadyWindow, 8);
    h.module.extension.sentPastHello = true;
    h.module.extension.remoteInForce = inForce ? capability::kHeldAcks : 0;
    h.OpenIncomingFile(12);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.block);
        if (step.waitMs != 0) {
            h.clock.Advance(step.waitMs);
            ReceivePump(h.module);
        }
        ReceiveData(step.block, step.damaged);
        std::string answers;
        for (const DecodedFrame& f : Sent()) {
            answers += static_cast<char>(f.code) + std::to_string(ReadWord(f.payload.data(), 1));
        }
        EXPECT_EQ(answers, inForce ? step.held : step.plain);
    }
}

INSTANTIATE_TEST_SUITE_P(InForceOrNot, HeldAcksTest, ::testing::Bool());

// The last block of a file is never held: the sender waits for it.
TEST_F(AcknowledgementTest, TheLastBlockIsAnsweredAtOnceWithHeldAcks) {
    h.module.handshake.NegotiatedWindow = 8;
    WriteWord(h.module.handshake.RemoteReady.data(), kReadyWindow, 8);
    h.module.extension.sentPastHello = true;
    h.module.extension.remoteInForce = capability::kHeldAcks;
    h.OpenIncomingFile(3);
    ReceiveData(1);
    ReceiveData(2);
    ReceiveData(3);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, (Bytes{1, 1, 0}));
    EXPECT_EQ(sent[1].payload, (Bytes{1, 3, 0}));
}

}  // namespace
}  // namespace zv::test
