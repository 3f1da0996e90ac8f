// The READY exchange between two modules on the test line, and against a
// peer that says nothing or says odd things.

#include "protocol/handshake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/window.h"
#include "support/frames.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

void GiveFiles(Engine& e) {
    // A batch to announce, without any file layer behind it.
    e.module.outgoing.entries = {OutgoingEntry{.path = "x", .wireName = "X", .size = 1000, .treePath = {}}};
    e.module.outgoing.OutgoingCount = 1;
    e.module.outgoing.OutgoingBytes = 1000;
}

TEST(Handshake, TwoModulesAgreeAndBothLogTheirOptions) {
    LineOptions options;
    options.bitsPerSecond = 19200;
    options.latencyMs = 40;
    TwoEngineLine line(options);
    line.a.KeepErrorLog();
    line.b.KeepErrorLog();
    line.StartBoth();
    ASSERT_TRUE(line.RunPastHandshake());
    for (Engine* e : {&line.a, &line.b}) {
        EXPECT_THAT(e->errorLog(), HasSubstr("Window: 8  Block size: 1024  Handshake: CTS RTS ALT\r\n"));
        EXPECT_EQ(e->control(104), "1.15\u00df" "B4");   // the remote's version, its beta mark converted
        EXPECT_EQ(e->control(105), "8");
        EXPECT_EQ(e->control(106), "1024");
        EXPECT_EQ(e->control(108), "OFF");
        EXPECT_EQ(e->exitCode(), 0);
    }
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNothingMoved);
    EXPECT_EQ(line.b.exitCode(), exit_code::kNothingMoved);
}

// A line without a modem rate (the host names it) is named in the error
// log: no CTS or RTS, no modem rate, and no placeholder rate for a file that
// took less than a second in either log.
TEST(Handshake, ALineWithoutAModemRateIsNamedInsteadOfItsRate) {
    LineOptions options;
    options.bitsPerSecond = 2000000;
    TwoEngineLine line(options);
    for (Engine* e : {&line.a, &line.b}) {
        e->KeepErrorLog();
        e->SetSetting("LineName", "tcp:127.0.0.1:2000");
        e->SetSetting("StatusLogFile", e->errorLogPath() + ".dsz");
    }
    line.a.Offer("SMALL.BIN", Bytes(20000, 0x41));
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    for (Engine* e : {&line.a, &line.b}) {
        std::string log = e->errorLog();
        EXPECT_THAT(log, HasSubstr("Window: 8  Block size: 1024  Line: tcp:127.0.0.1:2000 (no modem rate)  Escapes: ALT\r\n"));
        EXPECT_THAT(log, Not(HasSubstr("Handshake:")));
        EXPECT_THAT(log, Not(HasSubstr(" bps 9999 cps")));
        EXPECT_THAT(log, Not(HasSubstr("256000 bps")));
        EXPECT_FALSE(e->module.options().CtsHandshake);
        EXPECT_FALSE(e->module.options().RtsHandshake);
    }
    // The measured rate, at 10 bits a byte, is about the line's 2 Mbit/s.
    std::string dsz = ReadFile(line.b.errorLogPath() + ".dsz");
    unsigned bps = 0, cps = 0;
    ASSERT_EQ(std::sscanf(dsz.c_str(), "H %*d %u bps %u cps", &bps, &cps), 2) << dsz;
    EXPECT_EQ(bps, cps * 10);
    EXPECT_GT(bps, 500000u) << dsz;
    EXPECT_LT(bps, 4000000u) << dsz;
}

TEST(Handshake, NegotiationTable) {
    struct Side {
        std::vector<std::pair<std::string, std::string>> settings;
        bool files = false;
    };
    struct Expect {
        uint16_t blockSize, window;
        uint8_t disableAck, crashRecovery, minimalBlocks;
    };
    struct Case {
        const char* name;
        Side a, b;
        Expect a_, b_;
    };
    const Case cases[] = {
        {"a forcing side wins",
         {{{"ForceSettings", "1"}, {"BlockSize", "2048"}, {"AckWindow", "4"}, {"MinimalBlocks", "1"}}},
         {{{"BlockSize", "512"}, {"DisableAck", "1"}}},
         {2048, 4, 0, 0, 1},
         {2048, 4, 0, 0, 1}},
        {"streaming and crash recovery spread",
         {{{"DisableAck", "1"}}, true},
         {{{"CrashRecovery", "1"}}, true},
         {1024, 8, 1, 1, 0},
         {1024, 8, 1, 1, 0}},
        {"the side with files takes a Q peer's block size and window",
         {{{"BlockSize", "1024"}}, true},
         {{{"BlockSize", "4096"}, {"AckWindow", "16"}}, false},
         {4096, 16, 0, 0, 0},
         {4096, 16, 0, 0, 0}},
        {"a Q side keeps its own against an R peer",
         {{{"BlockSize", "4096"}, {"AckWindow", "3"}}, false},
         {{{"BlockSize", "1024"}}, true},
         {4096, 3, 0, 0, 0},
         {4096, 3, 0, 0, 0}},
        {"minimal blocks are not spread without force",
         {{{"MinimalBlocks", "1"}}, true},
         {{}, true},
         {1024, 8, 0, 0, 1},
         {1024, 8, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TwoEngineLine line;
        for (auto& [key, value] : c.a.settings) line.a.SetSetting(key, value);
        for (auto& [key, value] : c.b.settings) line.b.SetSetting(key, value);
        line.StartBoth();
        if (c.a.files) GiveFiles(line.a);
        if (c.b.files) GiveFiles(line.b);
        ASSERT_TRUE(line.RunPastHandshake());
        for (auto [engine, expect] : {std::pair{&line.a, c.a_}, std::pair{&line.b, c.b_}}) {
            const Settings& s = engine->module.options();
            const char* side = engine == &line.a ? " (a)" : " (b)";
            EXPECT_EQ(s.BlockSize, expect.blockSize) << c.name << side;
            EXPECT_EQ(s.AckWindow, expect.window) << c.name << side;
            EXPECT_EQ(s.DisableAck, expect.disableAck) << c.name << side;
            EXPECT_EQ(s.CrashRecovery, expect.crashRecovery) << c.name << side;
            EXPECT_EQ(s.MinimalBlocks, expect.minimalBlocks) << c.name << side;
        }
    }
}

TEST(Handshake, TwoForcingSidesEndWithTheSameOptionsWhoeverWins) {
    // Equal numbers can only be 0 (an equal number that is not 0 is our own
    // echo): the tie-break goes on to the windows.
    for (auto [pa, pb] : {std::pair<uint32_t, uint32_t>{1, 2}, {2, 1}, {0, 0}}) {
        TwoEngineLine line;
        line.a.SetSetting("ForceSettings", "1");
        line.a.SetSetting("BlockSize", "2048");
        line.a.SetSetting("AckWindow", "4");
        line.b.SetSetting("ForceSettings", "1");
        line.b.SetSetting("BlockSize", "512");
        line.b.SetSetting("DisableAck", "1");
        line.a.transferNumber = pa;
        line.b.transferNumber = pb;
        line.StartBoth();
        ASSERT_TRUE(line.RunPastHandshake());
        const Settings& a = line.a.module.options();
        const Settings& b = line.b.module.options();
        EXPECT_EQ(a.BlockSize, b.BlockSize) << pa << " " << pb;
        EXPECT_EQ(a.AckWindow, b.AckWindow) << pa << " " << pb;
        EXPECT_EQ(a.DisableAck, b.DisableAck) << pa << " " << pb;
        EXPECT_EQ(a.BlockSize, pa > pb ? 2048 : 512) << pa << " " << pb;
    }
}

// A window of 0 holds no block. Without streaming it stands for the
// default window, whether this side's INI says 0 (the settings dialog saves
// it when streaming is chosen) or a remote announces it and forces it.
TEST(Handshake, AWindowOfZeroWithoutStreamingIsTheDefaultWindow) {
    for (bool remoteAnnounces : {false, true}) {
        SCOPED_TRACE(remoteAnnounces ? "the remote announces 0" : "the INI says 0");
        TwoEngineLine line;
        line.a.KeepErrorLog();
        if (!remoteAnnounces) {
            line.a.SetSetting("AckWindow", "0");
            line.a.SetSetting("DisableAck", "0");
        } else {
            line.b.SetSetting("ForceSettings", "1");
        }
        Bytes data(30000, 0x5A);
        line.a.Offer("ZERO.BIN", data);
        line.StartBoth(true, false);
        // A remote that announces the 0 it holds.
        if (remoteAnnounces) line.b.module.options().AckWindow = 0;
        ASSERT_TRUE(line.Run(10 * 60 * 1000).finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        EXPECT_TRUE(line.b.Received("ZERO.BIN") == data);
        EXPECT_THAT(line.a.errorLog(), HasSubstr("Window: 8  Block size: 1024"));
        if (!remoteAnnounces) {
            EXPECT_THAT(ReadFile(line.a.iniPath()), HasSubstr("AckWindow=0"));
        }
    }
}

// A line that echoes (a modem in command mode, a remote shell with echo
// on) is not a remote: this side's own READY comes back carrying its own
// number. The transfer ends as for a remote that does not answer, saying
// why, and no file is written.
TEST(EchoingLine, IsNotTakenForARemote) {
    LineOptions o;
    o.echoToA = true;
    o.latencyMs = 40;
    TwoEngineLine line(o);
    line.a.KeepErrorLog();
    line.a.Offer("MINE.BIN", Bytes(5000, 0x33));
    line.a.Start(true);
    auto run = line.Run(5 * 60 * 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_LT(run.elapsedMs, 10000);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNoResponse);
    EXPECT_THAT(line.a.errorLog(),
                HasSubstr("The line echoes this side's packets back: is Zarvane running at the other end?\r\n"));
    EXPECT_EQ(line.a.lastMessage(), "Zarvane finished! (t:0 r:0)  Exit code = 5");
    EXPECT_TRUE(std::filesystem::is_empty(line.a.downDir()));
    // Said once, however many of its READYs came back.
    std::string log = line.a.errorLog();
    EXPECT_EQ(log.find("The line echoes"), log.rfind("The line echoes"));
}

// Two sides that both send 0 in the number's field (as a peer that leaves
// it zero does) are two sides, not an echo.
TEST(EchoingLine, ANumberOfZeroIsNeverAnEcho) {
    TwoEngineLine line;
    line.a.transferNumber = 0;
    line.b.transferNumber = 0;
    Bytes data(5000, 0x44);
    line.a.Offer("ZERO.BIN", data);
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), 0);
    EXPECT_EQ(line.b.exitCode(), 0);
    EXPECT_TRUE(line.b.Received("ZERO.BIN") == data);
}

class ScriptedPeer : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
    }
    void Receive(const Bytes& frame) {
        h.host.toModule.insert(h.host.toModule.end(), frame.begin(), frame.end());
        ReceivePump(h.module);
    }
    ModuleHarness h;
};

TEST_F(ScriptedPeer, AForcedWindowLosesBit15) {
    ReadyFields ready;
    ready.optionFlags = kOptPastHello | kOptForce;
    ready.window = 0x8008;
    ready.blockSize = 2048;
    Receive(Frame('Q', ReadyPayload(ready)));
    EXPECT_EQ(h.module.options().AckWindow, 8);
    EXPECT_EQ(h.module.options().BlockSize, 2048);
}

TEST_F(ScriptedPeer, ARecoveryAnswerChangesNoOption) {
    h.module.options().AltEncoding = 0;
    ReadyFields ready;
    ready.optionFlags = kOptPastHello | kOptRecoveryAnswer | kOptForce | kOptDisableAck;
    ready.blockSize = 4096;
    ready.fileCount = 9;
    Receive(Frame('Q', ReadyPayload(ready), {false, EscapeSet::Full, false}));
    EXPECT_EQ(h.module.handshake.RemoteReadyType, ReadyType::RecoveryNew);
    EXPECT_EQ(h.module.options().AltEncoding, 1);
    EXPECT_EQ(h.module.options().BlockSize, 1024);
    EXPECT_EQ(h.module.options().DisableAck, 0);
    EXPECT_EQ(h.module.handshake.RemoteFileCount, 0);
}

// A receiver that takes our HEADER while still in its own handshake answers
// with READY 4 and, ending that handshake, a reply right after. When both
// arrive in one slice the reply must not wipe out the answer: the
// transmitter, waiting for it with crash recovery, would wait for ever.
TEST_F(ScriptedPeer, AReplyDoesNotDisplaceARecoveryAnswerNotYetTaken) {
    ReadyFields answer;
    answer.optionFlags = kOptPastHello | kOptRecoveryAnswer;
    ReadyFields reply;
    reply.optionFlags = kOptPastHello;
    Bytes both = Frame('Q', ReadyPayload(answer));
    Bytes second = Frame('Q', ReadyPayload(reply));
    both.insert(both.end(), second.begin(), second.end());
    Receive(both);
    EXPECT_EQ(h.module.handshake.RemoteReadyType, ReadyType::RecoveryNew);
    // A hello still asks for a new handshake.
    ReadyFields hello;
    hello.optionFlags = 0;
    Receive(Frame('Q', ReadyPayload(hello)));
    EXPECT_EQ(h.module.handshake.RemoteReadyType, ReadyType::Hello);
}

TEST_F(ScriptedPeer, VersionWithoutASpaceIsEmpty) {
    ReadyFields ready;
    ready.version = "ZARVANE";
    Receive(Frame('Q', ReadyPayload(ready)));
    EXPECT_EQ(h.module.handshake.RemoteVersion, (std::array<uint8_t, 8>{}));
    ready.version = "Other 2.0";
    Receive(Frame('Q', ReadyPayload(ready)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.module.handshake.RemoteVersion.data())), "2.0");
}

TEST_F(ScriptedPeer, ADamagedReadyIsReportedAndAnsweredWithAHello) {
    Bytes frame = Frame('Q', ReadyPayload({}));
    frame[10] ^= 0x01;
    h.host.fromModule.clear();
    Receive(frame);
    EXPECT_THAT(h.errorLog(), HasSubstr("Bad ready packet CRC\r\n"));
    EXPECT_EQ(h.module.reception.lastErrorCode, error_code::kBadReady);
    std::string sent(h.host.fromModule.begin(), h.host.fromModule.end());
    EXPECT_EQ(sent.rfind("\rZV*\x02Q", 0), 0u);   // a hello, with its start sequence
}

TEST_F(ScriptedPeer, ADamagedReadyInTheOtherModeSwitchesModeQuietly) {
    // The peer speaks OLD; the escaped CRC byte decodes wrong in ALT but the
    // mode bit reads right.
    Bytes payload = ReadyPayload({});
    payload[kReadyLinkFlags] = 0;
    payload[25] = 0x02;   // an escaped byte in the payload
    Receive(Frame('Q', payload, {false, EscapeSet::Full, false}));
    EXPECT_EQ(h.module.options().AltEncoding, 0);
    EXPECT_THAT(h.errorLog(), ::testing::Not(HasSubstr("Bad ready packet CRC")));
}

// The number goes at offset 26 of every READY; offsets 16 to 19 carry the
// extension's announcement, or zeros with Extensions=0.
TEST_F(ScriptedPeer, EveryReadyCarriesTheTransferNumberAndTheAnnouncement) {
    h.module.handshake.TransferNumber = 0xA1B2C3D4;
    for (uint8_t extensions : {1, 0}) {
        h.module.options().Extensions = extensions;
        h.host.fromModule.clear();
        for (ReadyType type : {ReadyType::Hello, ReadyType::Reply, ReadyType::RecoveryRuns, ReadyType::RecoveryNew}) {
            SendReady(h.module, type);
        }
        auto frames = DecodeFrames(h.host.fromModule);
        ASSERT_EQ(frames.size(), 4u);
        for (const DecodedFrame& f : frames) {
            ASSERT_EQ(f.payload.size(), kReadySize);
            EXPECT_EQ(ReadLong(f.payload.data(), 26), 0xA1B2C3D4u);
            EXPECT_EQ(ReadLong(f.payload.data(), 16), extensions ? 0x7F01785Au : 0u);
        }
    }
}

TEST(SilentPeer, HellosEveryFiveSecondsThenRemoteNotRespondingAtTwoMinutes) {
    LineOptions options;
    options.bitsPerSecond = 2400;
    TwoEngineLine line(options);
    line.a.KeepErrorLog();
    line.a.Start();   // b never answers
    line.RunUntil([&] { return line.clock.Elapsed() > 6000; });
    // How long the wait has left, counted down from two minutes.
    EXPECT_EQ(line.a.control(113), "Waiting for handshake with remote (giving up in 114 s). ");
    auto run = line.Run(10 * 60 * 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_NEAR(line.clock.Elapsed(), 120000, 2000);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNoResponse);
    EXPECT_EQ(line.a.lastMessage(), "Zarvane finished! (t:0 r:0)  Exit code = 5");
    EXPECT_THAT(line.a.errorLog(), HasSubstr("Remote not responding!\r\n"));
    std::string sent(line.a.host.fromModule.begin(), line.a.host.fromModule.end());
    size_t hellos = 0;
    for (size_t at = sent.find("\rZV*"); at != std::string::npos; at = sent.find("\rZV*", at + 1)) ++hellos;
    EXPECT_GE(hellos, 23u);
    EXPECT_LE(hellos, 26u);
}

TEST(SilentPeer, AHeaderBeforeTheReplyEndsTheHandshake) {
    ModuleHarness h;
    h.Start();
    h.Slice();
    h.Slice();   // the first hello is out
    h.OpenIncomingFile();   // the remote's HEADER was accepted
    h.Slice();
    EXPECT_EQ(h.host.driverState(), static_cast<int>(DriverState::Handshake));
    h.Slice();
    EXPECT_EQ(h.host.driverState(), static_cast<int>(DriverState::BatchStart));
}

}  // namespace
}  // namespace zv::test
