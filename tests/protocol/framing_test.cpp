// The frame layer byte by byte: CRC, the escaped forms, what SendPacket puts
// on the line, and TakePayload on the receiving side.

#include "protocol/framing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "protocol/crc32.h"
#include "protocol/escaping.h"
#include "support/frames.h"
#include "support/module_harness.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(Crc32, IsTheUncomplementedIeeeCrc) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Crc32(abc, 3), 0xCADBBE3Du);
    EXPECT_EQ(~Crc32(abc, 3), 0x352441C2u);
    EXPECT_EQ(Crc32(nullptr, 0), 0xFFFFFFFFu);
    // Continued over nothing (a frame's empty payload after its code), the
    // CRC so far stands.
    EXPECT_EQ(CrcUpdate(Crc32(abc, 3), nullptr, 0), 0xCADBBE3Du);
    EXPECT_EQ(CrcUpdate(CrcUpdate(0xFFFFFFFFu, abc, 1), abc + 1, 2), 0xCADBBE3Du);
}

TEST(Escaping, EscapedFormsInBothModes) {
    struct Case {
        uint8_t raw;
        uint8_t previous;   // a raw byte before it that makes it escaped
        int alt;            // -1: sent raw
        int old;
    };
    const Case cases[] = {
        {0x02, 0, 0x42, 0x82}, {0x0D, 0x40, 0x4D, 0x8D}, {0x11, 0, 0x51, 0x91}, {0x13, 0, 0x53, 0x93},
        {0x18, 0x18, 0x58, 0x98}, {0x1B, 0, 0x5B, 0x9B}, {0x1E, 0, 0x5E, 0x9E}, {0x40, 0x0D, 0x00, 0xC0},
        {0x8D, 0x40, 0xCD, 0x0D}, {0x91, 0, 0xD1, -1},  {0x93, 0, 0xD3, -1},  {0xC0, 0x8D, 0x80, 0x40},
    };
    for (const Case& c : cases) {
        for (bool alt : {true, false}) {
            int expected = alt ? c.alt : c.old;
            EXPECT_EQ(NeedsEscape(c.raw, c.previous, EscapeSet::Full, alt), expected >= 0)
                << std::hex << int(c.raw) << (alt ? " ALT" : " OLD");
            if (expected >= 0) {
                EXPECT_EQ(EscapeTransform(c.raw, alt), expected) << std::hex << int(c.raw);
            }
        }
    }
    // Context decides for CAN, CR and '@'; nothing else is ever escaped.
    EXPECT_FALSE(NeedsEscape(0x18, 0x00, EscapeSet::Full, true));
    EXPECT_FALSE(NeedsEscape(0x40, 0x41, EscapeSet::Full, true));
    EXPECT_FALSE(NeedsEscape(0x0D, 0x0D, EscapeSet::Full, true));
    for (uint8_t raw : {0x11, 0x13, 0x91, 0x93, 0x40, 0x0D}) {
        EXPECT_FALSE(NeedsEscape(raw, 0x0D, EscapeSet::Minimal, true)) << int(raw);
        EXPECT_FALSE(NeedsEscape(raw, 0x40, EscapeSet::Minimal, true)) << int(raw);
    }
    for (uint8_t raw : {0x02, 0x1B, 0x1E}) EXPECT_TRUE(NeedsEscape(raw, 0, EscapeSet::Minimal, true));
    EXPECT_TRUE(NeedsEscape(0x18, 0x18, EscapeSet::Minimal, true));
}

class SendPacketTest : public ::testing::Test {
protected:
    void SetUp() override { h.host.fromModule.clear(); }
    Bytes Sent() { return std::exchange(h.host.fromModule, {}); }
    // What the payload run of the last frame looks like on the line: the
    // bytes between the three CRC bytes (as sent) and the closing ESC.
    Bytes PayloadOnLine(const Bytes& frame, size_t crcBytesOnLine = 3) {
        return Bytes(frame.begin() + 2 + static_cast<long>(crcBytesOnLine), frame.end() - 1);
    }
    void MinimalAllowed() {
        h.module.options().MinimalBlocks = 1;
        h.module.handshake.RemoteReady[kReadyOptionFlags] = kOptPastHello;
    }
    ModuleHarness h;
};

TEST_F(SendPacketTest, AFrameWithoutPayloadIsStxCodeEsc) {
    SendPacket(h.module, 'Z');
    EXPECT_THAT(Sent(), ElementsAre(0x02, 'Z', 0x1B));
}

TEST_F(SendPacketTest, EscapeExamples) {
    struct Case {
        const char* name;
        Bytes payload;
        bool alt;
        bool minimal;
        Bytes onLine;
    };
    const Case cases[] = {
        {"CAN run", {0x18, 0x18, 0x18}, true, false, {0x18, 0x1E, 0x58, 0x1E, 0x58}},
        {"CR @ CR", {0x0D, 0x40, 0x0D}, true, false, {0x0D, 0x1E, 0x00, 0x1E, 0x4D}},
        {"91 ALT", {0x91}, true, false, {0x1E, 0xD1}},
        {"91 OLD", {0x91}, false, false, {0x91}},
        {"91 minimal", {0x91}, true, true, {0x91}},
        {"XON minimal", {0x11}, true, true, {0x11}},
        {"XON OLD", {0x11}, false, false, {0x1E, 0x91}},
        {"framing bytes minimal", {0x02, 0x1B, 0x1E}, true, true, {0x1E, 0x42, 0x1E, 0x5B, 0x1E, 0x5E}},
    };
    for (const Case& c : cases) {
        h.module.options().AltEncoding = c.alt;
        h.module.options().MinimalBlocks = 0;
        if (c.minimal) MinimalAllowed();
        SendPacket(h.module, 'H', c.payload);
        Bytes frame = Sent();
        FrameOptions options{c.alt, c.minimal ? EscapeSet::Minimal : EscapeSet::Full, false};
        EXPECT_EQ(frame, Frame('H', c.payload, options)) << c.name;
        Bytes tail(frame.end() - 1 - static_cast<long>(c.onLine.size()), frame.end() - 1);
        EXPECT_EQ(tail, c.onLine) << c.name;
        auto decoded = DecodeFrames(frame, c.alt);
        ASSERT_EQ(decoded.size(), 1u) << c.name;
        EXPECT_TRUE(decoded[0].crcOk) << c.name;
        EXPECT_EQ(decoded[0].payload, c.payload) << c.name;
    }
}

TEST_F(SendPacketTest, RandomPayloadsGoOutAsEscapedByteAfterByte) {
    // Mostly the bytes escaping looks at, runs of them too; lengths that end
    // at every place of a group of eight and cross the pieces a run is
    // escaped in.
    const uint8_t special[] = {0x02, 0x0D, 0x8D, 0x11, 0x13, 0x18, 0x1B, 0x1E, 0x40, 0xC0, 0x91, 0x93};
    std::mt19937 random(11);
    for (bool minimal : {false, true}) {
        for (bool alt : {true, false}) {
            h.module.options().AltEncoding = alt;
            h.module.options().MinimalBlocks = 0;
            if (minimal) MinimalAllowed();
            for (int trial = 0; trial < 60; ++trial) {
                const uint32_t specialShare = random() % 5;   // quarters
                Bytes payload(trial % 3 == 0 ? random() % 24 : 1 + random() % 9000);
                for (auto& b : payload) {
                    b = random() % 4 < specialShare ? special[random() % sizeof special]
                                                    : static_cast<uint8_t>(random());
                }
                SendPacket(h.module, 'H', payload);
                FrameOptions options{alt, minimal ? EscapeSet::Minimal : EscapeSet::Full, false};
                ASSERT_EQ(Sent(), Frame('H', payload, options))
                    << (minimal ? "minimal" : "full") << (alt ? " ALT" : " OLD") << " trial " << trial;
            }
        }
    }
}

TEST_F(SendPacketTest, TheCrcRunAndThePayloadRunEachStartAfresh) {
    // A payload starting with CAN whose CRC ends in CAN.
    Bytes payload;
    for (int second = 0; second < 65536 && payload.empty(); ++second) {
        Bytes candidate = {0x18, static_cast<uint8_t>(second), static_cast<uint8_t>(second >> 8)};
        uint32_t crc = Crc32(candidate.data(), candidate.size());
        bool plain = !NeedsEscape(static_cast<uint8_t>(crc), 0, EscapeSet::Full, true) &&
                     !NeedsEscape(static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), EscapeSet::Full, true);
        if (((crc >> 16) & 0xFF) == 0x18 && ((crc >> 8) & 0xFF) != 0x18 && plain) payload = candidate;
    }
    ASSERT_FALSE(payload.empty());
    SendPacket(h.module, 'H', payload);
    Bytes frame = Sent();
    EXPECT_EQ(frame[4], 0x18);   // last CRC byte, raw
    EXPECT_EQ(frame[5], 0x18);   // first payload byte, raw: a new run
}

TEST_F(SendPacketTest, OnlyReadyGoesWithoutTheLeadingEscAfterTransmitErrors) {
    h.module.output.TxErrorLineCount = 1;
    SendPacket(h.module, 'A', Bytes{1, 0, 1});
    EXPECT_EQ(Sent().front(), 0x1B);
    for (uint8_t code : {'Q', 'R'}) {
        SendPacket(h.module, code, Bytes(41, 0));
        EXPECT_EQ(Sent().front(), 0x02) << code;
    }
    h.module.output.TxErrorLineCount = 0;
    SendPacket(h.module, 'A', Bytes{1, 0, 1});
    EXPECT_EQ(Sent().front(), 0x02);
}

TEST_F(SendPacketTest, NothingGoesOutWithoutCarrier) {
    h.host.carrierTimeout = true;
    SendPacket(h.module, 'Z');
    EXPECT_TRUE(Sent().empty());
}

class TakePayloadTest : public ::testing::Test {
protected:
    // Puts a frame into the receive buffer as reception would, with the read
    // index after the code.
    void Load(const Bytes& frame) {
        std::copy(frame.begin(), frame.end(), h.module.reception.RxBuffer.begin());
        h.module.reception.RxFill = static_cast<int16_t>(frame.size());
        h.module.reception.RxRead = 2;
    }
    ModuleHarness h;
};

TEST_F(TakePayloadTest, EveryPayloadRoundTripsInEveryModeAndSet) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        bool alt = trial % 2;
        bool minimal = trial % 3 == 0;
        Bytes payload(1 + random() % 300);
        // Mostly the bytes that matter to framing.
        const uint8_t special[] = {0x02, 0x0D, 0x11, 0x13, 0x18, 0x1B, 0x1E, 0x40, 0x8D, 0x91, 0x93, 0xC0};
        for (auto& b : payload) b = random() % 2 ? special[random() % 12] : static_cast<uint8_t>(random());
        h.module.options().AltEncoding = alt;
        Load(Frame('H', payload, {alt, minimal ? EscapeSet::Minimal : EscapeSet::Full, false}));
        Bytes out(400, 0xEE);
        ASSERT_EQ(TakePayload(h.module, out.data(), 300), 0) << trial;
        ASSERT_EQ(h.module.reception.PayloadLength, payload.size());
        out.resize(payload.size());
        ASSERT_EQ(out, payload) << trial;
    }
}

TEST_F(TakePayloadTest, DamagedFramesFailTheCheck) {
    Bytes payload = {'h', 'i', 0x02, 0x13};
    Bytes out(64);
    // ESC as the second CRC byte: the frame is cut short.
    Load({0x02, 'H', 0x12, 0x1B});
    EXPECT_EQ(TakePayload(h.module, out.data(), 64), 1);
    // Decoded in the other mode: the escaped bytes come out wrong.
    Load(Frame('H', payload, {false, EscapeSet::Full, false}));
    EXPECT_NE(TakePayload(h.module, out.data(), 64), 0);
    // Longer than the handler allows.
    Load(Frame('H', payload));
    EXPECT_NE(TakePayload(h.module, out.data(), 3), 0);
    // Exactly as long as allowed is fine.
    Load(Frame('H', payload));
    EXPECT_EQ(TakePayload(h.module, out.data(), 4), 0);
    // One flipped bit.
    Bytes frame = Frame('H', payload);
    frame[6] ^= 0x04;
    Load(frame);
    EXPECT_NE(TakePayload(h.module, out.data(), 64), 0);
}

TEST_F(TakePayloadTest, NoPayloadMeansNothingIsReadAndTheFrameMustBeEmpty) {
    Load({0x02, 'K', 0x1B});
    EXPECT_EQ(TakePayload(h.module, nullptr, 0), 0);
    EXPECT_EQ(h.module.reception.RxRead, 2);
    // An ACK whose code lost a bit is no CLOSE.
    Load(Frame('C', Bytes{1, 5, 0}));
    EXPECT_NE(TakePayload(h.module, nullptr, 0), 0);
}

}  // namespace
}  // namespace zv::test
