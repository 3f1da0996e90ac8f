// Two modules exchange files both ways at once over the test line, clean
// and through faults; every received file is checked byte for byte, with
// its time stamp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/two_engine_line.h"
#include "zarvane/driver_states.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// DOS time counts seconds in steps of two, so an odd second cannot come through unchanged. With an
// even one the tolerance in ExpectAllReceived would never be needed.
constexpr time_t kStamp = 1589710273;   // 2020-05-17, an odd second

// The stamp is set after e.Offer because utime works on a file that is already in upDir. Both
// fields of the struct, access and modification time, get kStamp. A test that does not look at
// time stamps can call e.Offer directly, as the efficiency test does.
void Offer(Engine& e, const std::string& name, const Bytes& data) {
    e.Offer(name, data);
    struct utimbuf times {kStamp, kStamp};
    utime((e.upDir() + "/" + name).c_str(), &times);
}

// The side goes silent on a line that stays open: nothing more of it
// reaches the line, queued bytes included.
void GoSilent(Engine& e) {
    e.host.writeLimit = 0;
    e.host.txQueue.clear();
}

// The struct starts zeroed, so when stat fails the result is 0, which is 1970. The comparison with
// kStamp then fails plainly instead of depending on an undefined value.
time_t ModifiedTime(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtime;
}

// Every file `from` offered is at `to`, identical and stamped to the two
// seconds of DOS time.
void ExpectAllReceived(const Engine& from, const Engine& to, const std::string& what) {
    // The loop follows the sender's list, so an extra file at the receiver goes unnoticed here. A
    // missing file stops this helper before `*got` is read, but ASSERT_TRUE leaves only the
    // helper: the calling test carries on with its next check.
    for (const auto& [name, data] : from.offered) {
        auto got = to.Received(name);
        ASSERT_TRUE(got.has_value()) << what << ": " << name << " missing";
        EXPECT_TRUE(*got == data) << what << ": " << name << " differs";
        time_t stamp = ModifiedTime(to.downDir() + "/" + name);
        // Rounding to an even second moves the stamp by 1, to 1589710272 or 1589710274, which is
        // inside the limit. A file stamped with the time of its arrival would be off by far more.
        EXPECT_LE(std::abs(stamp - kStamp), 2) << what << ": " << name;
    }
}

// Under faults a file may be missing, but whatever is there is right.
int ExpectNothingWrong(const Engine& from, const Engine& to, const std::string& what) {
    // The count returned is compared by the caller with the module's own FilesReceived. A wrong
    // file is reported with EXPECT, so the loop still looks at the rest; ASSERT would not compile
    // in a function that returns a value.
    int identical = 0;
    for (const auto& [name, data] : from.offered) {
        auto got = to.Received(name);
        if (!got) continue;
        EXPECT_TRUE(*got == data) << what << ": wrong file " << name;
        if (*got == data) ++identical;
    }
    return identical;
}

// The settings stay text because Configure passes them to SetSetting as they are. Only FilesFor
// needs blockSize as a number, to build files around the block boundary.
struct Mix {
    const char* name;
    const char* blockSize;
    const char* window;      // "0": streaming
    const char* minimal;
    const char* substitution;
    uint32_t bitsPerSecond;
    size_t bigFile;          // bytes of the large file each way
};

// Builds the seven files one side offers. The sizes sit on the edges of a block: with 1024 they
// are 0, 1, 1023, 1024 and 1025 bytes, then 5000 and the big file. The prefix keeps the two sides'
// names apart, and the seeds 21, 23, 25, 27 against 22, 24, 26, 28 give every random file its own
// seed. Adding a file here means changing the counts of 7 in the test below.
std::vector<std::pair<std::string, Bytes>> FilesFor(const Mix& mix, int side) {
    uint16_t bs = static_cast<uint16_t>(std::stoi(mix.blockSize));
    Bytes special(5000);
    const uint8_t values[] = {0x02, 0x11, 0x13, 0x18, 0x1B, 0x1E, 0x0D, 0x40};
    // The index runs 0, 7, 6, 6, 5, 4, 4, 3, 2, 2, 1, 0 and then repeats. Every value therefore
    // occurs, with different neighbours, and some occur twice in a row.
    for (size_t i = 0; i < special.size(); ++i) special[i] = values[(i * 7 + i / 3) % 8];
    std::string p = side == 0 ? "A" : "B";
    return {
        {p + "EMPTY.BIN", {}},
        {p + "ONE.BIN", {0x18}},
        {p + "LESS.BIN", RandomBytes(bs - 1u, 21 + side)},
        {p + "EXACT.BIN", RandomBytes(bs, 23 + side)},
        {p + "MORE.BIN", RandomBytes(bs + 1u, 25 + side)},
        {p + "SPECIAL.BIN", special},
        {p + "BIG.BIN", RandomBytes(mix.bigFile, 27 + side)},
    };
}

// Both ends get the same settings, and they are made before StartBoth.
void Configure(Engine& e, const Mix& mix) {
    e.SetSetting("BlockSize", mix.blockSize);
    // A window of "0" is not passed on as a size: it turns acknowledgements off and leaves
    // AckWindow at its default. The std::string is needed because comparing two `const char*`
    // would compare addresses.
    if (std::string(mix.window) == "0") e.SetSetting("DisableAck", "1");
    else e.SetSetting("AckWindow", mix.window);
    e.SetSetting("MinimalBlocks", mix.minimal);
    e.SetSetting("CodeSubstitution", mix.substitution);
    e.KeepErrorLog();
}

TEST(TwoWay, BothSidesSendAtOnceInEveryMix) {
    const Mix mixes[] = {
        {"1024, window 8, 600 blocks", "1024", "8", "0", "1", 115200, 600 * 1024},
        {"256, window 4, minimal", "256", "4", "1", "1", 57600, 40000},
        {"2048, streaming, minimal, no substitution", "2048", "0", "1", "0", 115200, 100000},
        {"4096, window 8, minimal, 3 MiB at 2 Mbps", "4096", "8", "1", "1", 2000000, 3 << 20},
        {"1024, streaming, plain", "1024", "0", "0", "0", 38400, 30000},
    };
    for (const Mix& mix : mixes) {
        TwoEngineLine line([&] {
            LineOptions o;
            o.bitsPerSecond = mix.bitsPerSecond;
            o.latencyMs = 20;
            return o;
        }());
        Configure(line.a, mix);
        Configure(line.b, mix);
        for (auto& [name, data] : FilesFor(mix, 0)) Offer(line.a, name, data);
        for (auto& [name, data] : FilesFor(mix, 1)) Offer(line.b, name, data);
        line.StartBoth();
        auto run = line.Run();
        ASSERT_TRUE(run.finished) << mix.name;
        EXPECT_EQ(line.a.exitCode(), 0) << mix.name << "\n" << line.a.errorLog();
        EXPECT_EQ(line.b.exitCode(), 0) << mix.name << "\n" << line.b.errorLog();
        ExpectAllReceived(line.a, line.b, mix.name);
        ExpectAllReceived(line.b, line.a, mix.name);
        EXPECT_EQ(line.a.module.driver.FilesSent, 7) << mix.name;
        EXPECT_EQ(line.a.module.driver.FilesReceived, 7) << mix.name;
        EXPECT_EQ(line.a.lastMessage(), "Zarvane finished! (t:7 r:7)  Exit code = 0") << mix.name;
        EXPECT_EQ(line.a.host.hostStatus(), kHostStatusClean);
    }
}

// The faults are filled by position, so the order of the fields in LineFaults matters. As the case
// names show, the first value is the bit error rate, the second the rate of lost bytes, the third
// that of noise bursts and the sixth that of hits on STX and ESC. Reordering the struct could
// change what is tested without any compile error.
struct Faulty {
    const char* name;
    LineFaults faults;
    const char* minimal;
    const char* blockSize;
};

TEST(TwoWay, FaultsNeverYieldAWrongFile) {
    // Block size decides how hard a bit error rate is. At 1e-4 a block of 512 bytes, 4096 bits,
    // takes about 0.4 flipped bits on average, where one of 1024 would take about 0.8 and seldom
    // pass unharmed.
    const Faulty cases[] = {
        {"bit errors 1e-5", {1e-5, 0, 0, 16, -1, 0, {}, {}, {}}, "0", "1024"},
        {"bit errors 1e-5, minimal", {1e-5, 0, 0, 16, -1, 0, {}, {}, {}}, "1", "1024"},
        {"bit errors 1e-4", {1e-4, 0, 0, 16, -1, 0, {}, {}, {}}, "0", "512"},
        {"bit errors 1e-4, minimal", {1e-4, 0, 0, 16, -1, 0, {}, {}, {}}, "1", "512"},
        {"lost bytes", {0, 2e-5, 0, 16, -1, 0, {}, {}, {}}, "1", "1024"},
        {"noise bursts", {0, 0, 2e-5, 16, -1, 0, {}, {}, {}}, "1", "1024"},
        {"STX and ESC hit", {0, 0, 0, 16, -1, 0.01, {}, {}, {}}, "1", "1024"},
        {"STX and ESC hit, full blocks", {0, 0, 0, 16, -1, 0.01, {}, {}, {}}, "0", "1024"},
        {"everything", {3e-5, 1e-5, 1e-5, 32, -1, 0.002, {}, {}, {}}, "1", "1024"},
    };
    for (const Faulty& c : cases) {
        // Two seeds each here; ZV_SEEDS=N runs N for a deeper sweep.
        const uint64_t seeds = std::getenv("ZV_SEEDS") ? std::strtoull(std::getenv("ZV_SEEDS"), nullptr, 10) : 2;
        // The seed goes into LineOptions and into the failure text, so a failing run can be found
        // again by its case name and seed.
        for (uint64_t seed = 1; seed <= seeds; ++seed) {
            LineOptions o;
            o.bitsPerSecond = 115200;
            o.seed = seed;
            o.aToB = c.faults;
            o.bToA = c.faults;
            TwoEngineLine line(o);
            for (Engine* e : {&line.a, &line.b}) {
                e->SetSetting("MinimalBlocks", c.minimal);
                e->SetSetting("BlockSize", c.blockSize);
                e->KeepErrorLog();
            }
            // Sizes grow by an amount that is no multiple of the block size: a offers 40000,
            // 40777, 41554 and 42331 bytes, b 30000, 30555, 31110 and 31665. The files therefore
            // end at different places in a block, and no two share a seed.
            for (int i = 0; i < 4; ++i) {
                Offer(line.a, "A" + std::to_string(i) + ".BIN", RandomBytes(40000 + 777u * i, 31 + i));
                Offer(line.b, "B" + std::to_string(i) + ".BIN", RandomBytes(30000 + 555u * i, 41 + i));
            }
            line.StartBoth();
            // The limit is four hours in milliseconds of the line's own clock, not of waiting. A
            // transfer slowed down by many repeats has room to end by itself, with success or with
            // an error.
            auto run = line.Run(4 * 60 * 60 * 1000);
            std::string what = std::string(c.name) + " seed " + std::to_string(seed);
            auto tail = [](const std::string& log) { return log.substr(log.size() > 4000 ? log.size() - 4000 : 0); };
            // Finishing is required under any faults, success is not. Only the last 4000
            // characters of each log are shown, because the end tells why a side got stuck.
            ASSERT_TRUE(run.finished) << what << "\nA state " << int(line.a.host.driverState()) << " exit "
                                      << line.a.exitCode() << "\n" << tail(line.a.errorLog()) << "\nB state "
                                      << int(line.b.host.driverState()) << " exit " << line.b.exitCode() << "\n"
                                      << tail(line.b.errorLog());
            const LineStats& ab = line.statsAToB();
            const LineStats& ba = line.statsBToA();
            // Counts the damage done in both directions. Were it 0, the run would have been on a
            // clean line and would prove nothing about faults, so the check below fails it.
            uint64_t injected = ab.bitsFlipped + ab.bytesLost + ab.noiseBytes + ab.framingHits + ba.bitsFlipped +
                                ba.bytesLost + ba.noiseBytes + ba.framingHits;
            EXPECT_GT(injected, 0u) << what;
            int atB = ExpectNothingWrong(line.a, line.b, what);
            int atA = ExpectNothingWrong(line.b, line.a, what);
            // The module's count has to equal the files found identical on disk. A file counted
            // but missing or wrong breaks this, and so does a good file that was not counted.
            EXPECT_EQ(line.b.module.driver.FilesReceived, atB) << what;
            EXPECT_EQ(line.a.module.driver.FilesReceived, atA) << what;
            // Files may be missing only when a side admits it. If both exit codes are 0, all four
            // files must have arrived each way.
            if (line.a.exitCode() == 0 && line.b.exitCode() == 0) {
                EXPECT_EQ(atB, 4) << what;
                EXPECT_EQ(atA, 4) << what;
            }
            // ZV_REPORT prints one line per run and changes no check. ZV_REPORT_LOGS adds both
            // full logs, but only for runs where an exit code is not 0 or fewer than 8 files came
            // through identical.
            if (std::getenv("ZV_REPORT")) {
                std::printf("%-32s exit %d/%d identical %d+%d/8 flipped %llu lost %llu noise %llu hits %llu "
                            "carried %llu sim %llds\n",
                            what.c_str(), line.a.exitCode(), line.b.exitCode(), atB, atA,
                            (unsigned long long)(ab.bitsFlipped + line.statsBToA().bitsFlipped),
                            (unsigned long long)(ab.bytesLost + line.statsBToA().bytesLost),
                            (unsigned long long)(ab.noiseBytes + line.statsBToA().noiseBytes),
                            (unsigned long long)(ab.framingHits + line.statsBToA().framingHits),
                            (unsigned long long)(ab.carried + line.statsBToA().carried),
                            (long long)(run.elapsedMs / 1000));
                if (std::getenv("ZV_REPORT_LOGS") && (line.a.exitCode() != 0 || line.b.exitCode() != 0 || atA + atB != 8)) {
                    std::printf("A:\n%s\nB:\n%s\n", line.a.errorLog().c_str(), line.b.errorLog().c_str());
                }
            }
        }
    }
}

TEST(TwoWay, CarrierLossInTheMiddleEndsWithTenAndTheOpenFileLoggedL) {
    LineOptions o;
    // Only the direction from a to b has the limit. At 20000 it falls well inside a file of 100000
    // bytes, so b has the file open when the carrier goes.
    o.aToB.carrierLossAfter = 20000;
    TwoEngineLine line(o);
    line.b.SetSetting("StatusLogFile", line.b.dir / "transfer.log");
    Offer(line.a, "CUT.BIN", RandomBytes(100000, 51));
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), exit_code::kCarrierLost);
    EXPECT_EQ(line.b.exitCode(), exit_code::kCarrierLost);
    EXPECT_FALSE(line.b.Received("CUT.BIN").has_value());   // incomplete, deleted
    std::string log = ReadFile(line.b.dir / "transfer.log");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the log begins with "L ".
    EXPECT_EQ(log.rfind("L ", 0), 0u) << log;
}

TEST(TwoWay, AnIncompleteFileIsKeptWithKeepAborted) {
    LineOptions o;
    // With 30000 of 100000 bytes there is a partial file worth keeping. The setting is made on b
    // alone, because b is the side that receives.
    o.aToB.carrierLossAfter = 30000;
    TwoEngineLine line(o);
    line.b.SetSetting("KeepAborted", "1");
    Bytes data = RandomBytes(100000, 52);
    Offer(line.a, "KEEP.BIN", data);
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    auto kept = line.b.Received("KEEP.BIN");
    ASSERT_TRUE(kept.has_value());
    ASSERT_GT(kept->size(), 0u);
    // What is there is the file's start, in whole blocks.
    EXPECT_EQ(kept->size() % 1024, 0u);
    // Counts matching bytes from the start and stops at the first difference. Reaching 10000 takes
    // more than nine blocks of 1024 (9216 bytes), so a file with only a few good blocks fails.
    size_t good = 0;
    while (good < kept->size() && (*kept)[good] == data[good]) ++good;
    EXPECT_GE(good, 10000u);
}

TEST(TwoWay, NeitherSideHasFiles) {
    // Both sides start with nothing offered. The run must still end by itself, and with its own
    // exit code instead of 0.
    TwoEngineLine line;
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), exit_code::kNothingMoved);
    EXPECT_EQ(line.b.exitCode(), exit_code::kNothingMoved);
}

TEST(TwoWay, ACancelAfterFilesMovedEndsWithOneHereAndTwoThere) {
    TwoEngineLine line;
    Offer(line.a, "X.BIN", RandomBytes(3000, 61));
    Offer(line.b, "Y.BIN", RandomBytes(3000, 62));
    // b keeps a file back so the batch is still going when a cancels.
    Offer(line.b, "Z.BIN", RandomBytes(400000, 63));
    line.StartBoth();
    // The cancel comes only after one file has gone each way, so the test is about a cancel after
    // success. Z.BIN, with 400000 bytes, is then still to come or on its way.
    line.RunUntil([&] { return line.a.module.driver.FilesReceived == 1 && line.a.module.driver.FilesSent == 1; });
    // Remembers how much a had written before the cancel, so that the checks below look only at
    // the bytes written after it.
    size_t before = line.a.host.fromModule.size();
    line.a.host.SetAbortRequest(1);
    line.a.module.driver.CancelCount = 4;
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(line.a.exitCode(), exit_code::kLocalCancel);
    EXPECT_EQ(line.b.exitCode(), exit_code::kRemoteCancel);
    std::string after(line.a.host.fromModule.begin() + static_cast<long>(before), line.a.host.fromModule.end());
    // The output after the cancel must start with two 0x1B and six 0x18, eight bytes together.
    // That is why the search for the six CAN of the sign-off starts at offset 8: from 0 it would
    // find these again.
    EXPECT_EQ(after.rfind(std::string("\x1B\x1B") + std::string(6, '\x18'), 0), 0u);
    EXPECT_EQ(after.find("\x02Z\x1B"), std::string::npos);   // no END
    EXPECT_NE(after.find(std::string(6, '\x18'), 8), std::string::npos);   // the sign-off's six CAN
    EXPECT_FALSE(line.a.Received("Z.BIN").has_value());
}

// A sender killed on a line that stays up: the side that only receives
// ends as a sender does with a remote that no longer answers, after about
// as long (five acknowledgement time-outs at the line's rate), not after
// twenty receive time-outs.
TEST(TwoWay, AReceiverWhoseSenderWentSilentEndsAsWithARemoteThatDoesNotAnswer) {
    struct Case {
        uint32_t bitsPerSecond;
        int64_t longestMs;   // five acknowledgement time-outs and a little
    };
    for (Case c : {Case{115200, 120 * 1000}, Case{9600, 200 * 1000}}) {
        SCOPED_TRACE(c.bitsPerSecond);
        LineOptions o;
        o.bitsPerSecond = c.bitsPerSecond;
        TwoEngineLine line(o);
        line.b.KeepErrorLog();
        Offer(line.a, "SLOW.BIN", RandomBytes(200000, 71));
        line.StartBoth();
        line.RunUntil([&] { return line.b.module.receive.HighestBlock >= 3; });
        GoSilent(line.a);
        int64_t silentFrom = line.clock.Elapsed();
        line.RunUntil([&] { return line.b.finished(); }, 60 * 60 * 1000);
        ASSERT_TRUE(line.b.finished());
        EXPECT_EQ(line.b.exitCode(), exit_code::kNoResponse);
        EXPECT_THAT(line.b.errorLog(), HasSubstr("Remote not responding! Nothing came for"));
        EXPECT_THAT(line.b.errorLog(), Not(HasSubstr("Excessive repeated errors")));
        EXPECT_GT(line.clock.Elapsed() - silentFrom, 100 * 1000);
        EXPECT_LT(line.clock.Elapsed() - silentFrom, c.longestMs) << line.b.errorLog();
    }
}

// A remote that goes silent while both sides send, on a line that stays
// open: the side still sending gives up as a sending-only side would, after
// five acknowledgement time-outs, though its own receive time-outs keep
// answering the silence. At 9600 bps an acknowledgement time-out (about
// 24 s) is longer than a receive time-out (22 s).
TEST(TwoWay, ADeadRemoteEndsATwoWayTransferAfterFiveAckTimeouts) {
    LineOptions o;
    o.bitsPerSecond = 9600;
    TwoEngineLine line(o);
    line.b.KeepErrorLog();
    Offer(line.a, "AWAY.BIN", RandomBytes(100000, 72));
    Offer(line.b, "BACK.BIN", RandomBytes(100000, 73));
    line.StartBoth();
    line.RunUntil([&] { return line.b.module.receive.HighestBlock >= 3 && line.b.module.transmit.LastAcked >= 3; });
    GoSilent(line.a);
    int64_t silentFrom = line.clock.Elapsed();
    line.RunUntil([&] { return line.b.finished(); }, 60 * 60 * 1000);
    ASSERT_TRUE(line.b.finished());
    EXPECT_EQ(line.b.exitCode(), exit_code::kNoResponse);
    EXPECT_THAT(line.b.errorLog(), HasSubstr("Too many timeouts!"));
    // Five time-outs of about 20 s, not twenty receive time-outs of 22 s.
    EXPECT_LT(line.clock.Elapsed() - silentFrom, 150 * 1000) << line.b.errorLog();
}

// A burst of noise leaves the window narrowed (to 2 at worst). The clean
// acknowledgements after it widen it again, one block at a time, back to
// the negotiated window and no further, each step logged as narrowing is.
TEST(TwoWay, TheWindowWidensAgainAfterABurstOfNoise) {
    for (uint16_t negotiated : {8, 4}) {
        SCOPED_TRACE(negotiated);
        LineOptions o;
        o.bitsPerSecond = 38400;
        o.latencyMs = 30;
        TwoEngineLine line(o);
        line.a.KeepErrorLog();
        line.a.SetSetting("AckWindow", std::to_string(negotiated));
        line.b.SetSetting("AckWindow", std::to_string(negotiated));
        for (int i = 0; i < 2; ++i) Offer(line.a, "W" + std::to_string(i) + ".BIN", RandomBytes(60 * 1024, 74 + i));
        line.StartBoth(true, false);
        line.RunUntil([&] { return line.a.module.transmit.LastAcked == 2; });
        // No noise is injected: the narrowed window is written straight into the options. This
        // happens after blocks have been acknowledged, when the transfer is already running with
        // the negotiated window. The two files of 60 blocks each leave plenty of acknowledgements
        // to widen it again.
        line.a.module.options().AckWindow = 2;
        ASSERT_TRUE(line.Run().finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        ExpectAllReceived(line.a, line.b, "after the burst");
        EXPECT_EQ(line.a.module.options().AckWindow, negotiated);
        std::string log = line.a.errorLog();
        size_t at = 0;
        // Each search starts where the previous step was found, so the steps must be logged in
        // rising order. For 8 these are 3, 4, 5, 6, 7 and 8; for 4 only 3 and 4. The check after
        // the loop rules out a step to 9 or 5.
        for (int window = 3; window <= negotiated; ++window) {
            at = log.find("Window: " + std::to_string(window) + "  Block size: 1024", at);
            ASSERT_NE(at, std::string::npos) << window << "\n" << log;
        }
        EXPECT_EQ(log.find("Window: " + std::to_string(negotiated + 1)), std::string::npos) << log;
    }
}

TEST(TwoWay, AnExistingFileIsRefusedWithSkipAndANameWithADirectoryLandsInside) {
    TwoEngineLine line;
    line.a.KeepErrorLog();
    // The file has to be there before the start, so that b meets the name when a offers it. Its
    // content is unlike the offered data, so an overwrite would show.
    WriteFile(line.b.downDir() + "/HAVE.BIN", "mine");
    Offer(line.a, "HAVE.BIN", RandomBytes(5000, 81));
    Offer(line.a, "NEW.BIN", RandomBytes(5000, 82));
    line.StartBoth();
    ASSERT_TRUE(line.Run().finished);
    EXPECT_EQ(ReadFile(line.b.downDir() + "/HAVE.BIN"), "mine");
    // Received gives an optional, and an empty one compares unequal to any data. A missing NEW.BIN
    // therefore fails here without a check of its own.
    EXPECT_TRUE(line.b.Received("NEW.BIN") == RandomBytes(5000, 82));
    EXPECT_THAT(line.a.errorLog(), HasSubstr("File skipped by remote!"));
}

// An empty file goes as its HEADER alone; however the receiver judges it,
// the next file arrives.
TEST(TwoWay, AnEmptyFileTheReceiverHasNeverCostsTheNextFile) {
    for (std::string existing : {"", "mine"}) {
        SCOPED_TRACE("existing: '" + existing + "'");
        TwoEngineLine line;
        line.b.KeepErrorLog();
        WriteFile(line.b.downDir() + "/EMPTY.TXT", existing);
        Offer(line.a, "EMPTY.TXT", {});
        Offer(line.a, "NEXT.BIN", RandomBytes(5000, 83));
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run().finished);
        EXPECT_TRUE(line.b.Received("NEXT.BIN") == RandomBytes(5000, 83));
        EXPECT_EQ(ReadFile(line.b.downDir() + "/EMPTY.TXT"), existing);
        // An empty file that is already here is that file; one that differs
        // is refused, and its sender hears it.
        EXPECT_EQ(line.a.module.driver.FilesSent, existing.empty() ? 2 : 1);
        EXPECT_EQ(line.b.module.driver.FilesReceived, existing.empty() ? 2 : 1);
        EXPECT_EQ(line.b.errorLog().find("Not allowed to overwrite") != std::string::npos, !existing.empty());
    }
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Payload bytes over the bytes the line carried, one way, on a clean line:
// framing, headers, escapes and the answers' share. A deterministic figure,
// so a regression in the packet overhead shows here.
TEST(TwoWay, LineEfficiencyOnACleanLine) {
    struct Row {
        const char* blockSize;
        const char* minimal;
        double atLeast;
    };
    // The limits leave a fixed allowance per block. For 256 bytes, 0.92 allows about 91000 extra
    // bytes over 4096 blocks, some 22 per block; for 4096 minimal, 0.99 allows about 10600 over
    // 256 blocks, some 41 per block.
    for (Row row : {Row{"256", "0", 0.92}, Row{"1024", "0", 0.97}, Row{"1024", "1", 0.985}, Row{"2048", "1", 0.99},
                    Row{"4096", "0", 0.975}, Row{"4096", "1", 0.99}}) {
        LineOptions o;
        o.bitsPerSecond = 1000000;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("BlockSize", row.blockSize);
            e->SetSetting("MinimalBlocks", row.minimal);
        }
        Bytes data = RandomBytes(1 << 20, 91);
        line.a.Offer("ONE.BIN", data);
        line.StartBoth();
        ASSERT_TRUE(line.Run().finished);
        // The content is checked before the ratio, since bytes carried for a file that did not
        // arrive whole would give a meaningless figure.
        ASSERT_TRUE(line.b.Received("ONE.BIN") == data);
        // Counts only the direction from a to b. It includes everything a sent, so repeated blocks
        // would lower the figure as well.
        double efficiency = static_cast<double>(data.size()) / static_cast<double>(line.statsAToB().carried);
        EXPECT_GE(efficiency, row.atLeast) << row.blockSize << " minimal " << row.minimal;
        if (std::getenv("ZV_REPORT")) {
            std::printf("block %4s minimal %s: efficiency %.4f (%llu bytes carried for %zu)\n", row.blockSize,
                        row.minimal, efficiency, (unsigned long long)line.statsAToB().carried, data.size());
        }
    }
}

}  // namespace
}  // namespace zv::test
