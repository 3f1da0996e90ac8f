// Resized blocks between two Zarvanes: on a noisy line the sender closes a
// file's HEADER where the receiver's whole blocks end and goes on with the
// rest in smaller blocks under a new HEADER, and a remote that did not
// announce it never sees any of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_records.h"
#include "protocol/extension.h"
#include "protocol/names_frame.h"
#include "protocol/reception.h"
#include "support/frames.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "transfer/block_resize.h"
#include "transfer/blocks.h"
#include "transfer/data_packet.h"
#include "transfer/receiver.h"
#include "transfer/sender_fixture.h"
#include "transfer/substitution.h"
#include "zarvane/rate_codes.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint8_t kWithoutResize = capability::kNames | capability::kSegments | capability::kEmptyAnswered;
constexpr uint8_t kWithResize = kWithoutResize | capability::kResizedBlocks;

// ---- the sender's choice of size -------------------------------------------

TEST(ResizedBlocks, TheBlockSizeFollowsTheShareDamaged) {
    struct Case {
        const char* what;
        uint16_t current;
        uint32_t sent;
        uint32_t damaged;
        uint16_t expected;
    };
    const Case cases[] = {
        {"a clean line keeps the agreed size", 1024, 200, 0, 1024},
        {"7 of 12 damaged at 1024 calls for the smallest", 1024, 12, 7, 128},
        {"damage as at 1e-5 is not worth a change", 1024, 100, 8, 1024},
        {"too few frames say nothing", 1024, 7, 6, 1024},
        {"too few damaged say nothing", 1024, 100, 2, 1024},
        {"63 clean small frames are not enough to grow", 128, 63, 0, 128},
        {"64 clean small frames grow by a step", 128, 64, 0, 256},
        {"a long clean run grows the blocks", 128, 400, 0, 512},
        {"a longer one brings the agreed size back", 128, 2000, 0, 1024},
        {"11 % damaged at 128 stays", 128, 400, 44, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BetterBlockSize(c.current, 1024, c.sent, c.damaged), c.expected);
    }
}

// Frame after clean frame from the smallest size, each size counted from
// its start as the sender counts: the agreed size comes back.
TEST(ResizedBlocks, ACleanLineBringsTheAgreedSizeBack) {
    for (uint16_t agreed : {uint16_t{1024}, uint16_t{4096}}) {
        SCOPED_TRACE("agreed " + std::to_string(agreed));
        uint16_t size = kSmallestResizedBlock;
        uint32_t sent = 0;
        for (int frame = 0; frame < 100000 && size != agreed; ++frame) {
            const uint16_t next = BetterBlockSize(size, agreed, ++sent, 0);
            if (next != size) {
                size = next;
                sent = 0;
            }
        }
        EXPECT_EQ(size, agreed);
    }
}

// ---- the receiver, against a scripted remote ---------------------------------

// A receiving module with the test as its remote, which announces `caps` in
// its hello and its READY (`files` in READY's count), then sends names
// frames, HEADERs and blocks of one file, `kFile`, frame by frame.
class ScriptedSender {
public:
    explicit ScriptedSender(uint8_t caps, uint16_t files = 0) {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        h.module.options().StatusLogFile = h.dir / "transfer.log";
        ReadyFields hello;
        hello.optionFlags = 0;
        Bytes ready = ReadyPayload(hello);
        PutExtensionWord(ready, caps);
        Send(Frame(message::kReadyNoFiles, ready));
        ReadyFields past;
        past.fileCount = files;
        ready = ReadyPayload(past);
        PutExtensionWord(ready, caps);
        Send(Frame(message::kReadyWithFiles, ready));
        Answers();
    }

    void Send(const Bytes& bytes) {
        h.host.toModule.insert(h.host.toModule.end(), bytes.begin(), bytes.end());
        ReceivePump(h.module);
    }
    // The names frame and HEADER of the part of `data` from `offset` on, in
    // blocks of `blockSize`, under the next file number.
    void Part(uint64_t offset, uint16_t blockSize, uint8_t flags = 0, const std::string& path = "cut.bin",
              uint64_t total = 0) {
        ++number_;
        part_ = data.substr(offset);
        blockSize_ = blockSize;
        NamesFrame frame;
        frame.fileNumber = number_;
        frame.flags = flags;
        frame.size = total != 0 ? total : data.size();
        frame.segmentOffset = offset;
        frame.path = path;
        frame.mode = 0644;
        frame.mtime = 1700000000;
        Send(Frame(message::kNamesFrame, EncodeNamesFrame(frame)));
        Bytes header(kFileHeaderSize, 0);
        std::copy_n("CUT.BIN", 7, header.begin());
        WriteLong(header.data(), kHeaderSize, static_cast<uint32_t>(part_.size()));
        WriteWord(header.data(), kHeaderBlocks, static_cast<uint16_t>(BlockCountFor(static_cast<uint32_t>(part_.size()), blockSize)));
        WriteWord(header.data(), kHeaderBlockSize, blockSize);
        header[kHeaderFileNumber] = number_;
        Send(Frame(message::kHeader, header));
    }
    uint16_t PartBlocks() const { return static_cast<uint16_t>(BlockCountFor(static_cast<uint32_t>(part_.size()), blockSize_)); }
    // Blocks of the current part, as a sender puts them on the line.
    void Blocks(std::initializer_list<uint16_t> blocks) {
        for (uint16_t n : blocks) Block(n);
    }
    // Block `n` hit by noise on the way: its CRC fails.
    void DamagedBlock(uint16_t n) {
        Bytes frame = Frame(message::kDataFull, Payload(n));
        auto hit = std::find_if(frame.begin() + 12, frame.end(), [](uint8_t b) { return b >= 0x40 && b < 0x7F; });
        *hit ^= 0x01;
        Send(frame);
    }
    void AllBlocks() {
        for (uint16_t n = 1; n <= PartBlocks(); ++n) Block(n);
    }
    void Close() { Send(Frame(message::kClose)); }

    // The module's answers since the last call.
    std::vector<DecodedFrame> Answers() {
        std::vector<DecodedFrame> frames = DecodeFrames(h.host.fromModule);
        h.host.fromModule.clear();
        return frames;
    }
    static std::vector<DecodedFrame> Seeks(const std::vector<DecodedFrame>& frames) {
        std::vector<DecodedFrame> seeks;
        for (const DecodedFrame& f : frames) {
            if (f.code == message::kSeek) seeks.push_back(f);
        }
        return seeks;
    }
    static bool Has(const std::vector<DecodedFrame>& frames, uint8_t code) {
        return std::any_of(frames.begin(), frames.end(), [&](const DecodedFrame& f) { return f.code == code; });
    }
    std::string file() const { return h.downDir() + "/cut.bin"; }
    std::string transferLog() const { return ReadFile(h.dir / "transfer.log"); }
    // The last transfer-log line that names cut.bin.
    std::string LastLogLine() const {
        std::string last;
        std::istringstream lines(transferLog());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("cut.bin") != std::string::npos) last = line;
        }
        return last;
    }

    ModuleHarness h;
    std::string data = [] {
        const Bytes bytes = RandomBytes(4096, 30);
        return std::string(bytes.begin(), bytes.end());
    }();

private:
    Bytes Payload(uint16_t n) const {
        const size_t at = static_cast<size_t>(n - 1) * blockSize_;
        const std::string bytes = part_.substr(at, blockSize_);
        Bytes payload(kDataAtBytes + bytes.size());
        payload[0] = number_;
        WriteWord(payload.data(), 1, n);
        std::copy(kFixedTable.begin(), kFixedTable.end(), payload.begin() + 3);
        std::copy(bytes.begin(), bytes.end(), payload.begin() + kDataAtBytes);
        ApplySubstitution(std::span<uint8_t>(payload).subspan(kDataAtBytes), kFixedTable);
        return payload;
    }
    void Block(uint16_t n) { Send(Frame(message::kDataFull, Payload(n))); }

    uint8_t number_ = 0;
    std::string part_;
    uint16_t blockSize_ = 1024;
};

const Bytes CutAnswer(uint8_t file, uint16_t block) {
    return {file, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8), 'C'};
}

// A CLOSE of a file cut short is answered with the SEEK of four bytes for
// its first block missing, again for every CLOSE repeated, and nothing is
// reported incomplete while the file may go on.
TEST(ResizedBlocks, ACloseOfAFileCutShortIsAnsweredWithItsFirstBlockMissing) {
    struct Case {
        const char* what;
        std::vector<uint16_t> sent;   // of 4 blocks of 1024
        uint16_t answer;
    };
    const Case cases[] = {
        {"one block of four", {1}, 2},
        {"a gap after the first", {1, 3, 4}, 2},
        {"all but the last", {1, 2, 3}, 4},
        // Nothing whole: the file is kept all the same, for the part to
        // come again from byte 0.
        {"the first missing", {2, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSender remote(kWithResize);
        remote.Part(0, 1024);
        for (uint16_t n : c.sent) remote.Blocks({n});
        remote.Answers();
        for (int close = 1; close <= 2; ++close) {
            SCOPED_TRACE(close == 1 ? "the CLOSE" : "the CLOSE repeated");
            remote.Close();
            const std::vector<DecodedFrame> seeks = ScriptedSender::Seeks(remote.Answers());
            ASSERT_EQ(seeks.size(), 1u);
            EXPECT_EQ(seeks[0].payload, CutAnswer(1, c.answer));
        }
        EXPECT_THAT(remote.h.errorLog(), Not(HasSubstr("incomplete")));
        EXPECT_EQ(remote.LastLogLine(), "");
        EXPECT_EQ(remote.h.module.driver.FilesReceived, 0);
    }
}

// A CLOSE that finds the file whole ends it, unanswered: a sender that ends
// a file sends one. One that comes again is from a sender that closed the
// file for a change of block size while its last answers were lost on the
// way; the SEEK for the block after the last tells it nothing is left.
TEST(ResizedBlocks, ACloseRepeatedOfAFileWholeIsAnsweredPastItsLastBlock) {
    for (const uint8_t caps : {kWithResize, kWithoutResize}) {
        SCOPED_TRACE(caps == kWithResize ? "a remote that resizes" : "a remote that does not");
        ScriptedSender remote(caps);
        remote.Part(0, 1024);
        remote.AllBlocks();
        remote.Answers();
        remote.Close();
        EXPECT_TRUE(ScriptedSender::Seeks(remote.Answers()).empty());
        EXPECT_THAT(remote.h.errorLog(), HasSubstr("received OK"));
        remote.Close();
        const std::vector<DecodedFrame> seeks = ScriptedSender::Seeks(remote.Answers());
        if (caps == kWithResize) {
            ASSERT_EQ(seeks.size(), 1u);
            EXPECT_EQ(seeks[0].payload, CutAnswer(1, 5));
        } else {
            EXPECT_TRUE(seeks.empty());
        }
        EXPECT_EQ(ReadFile(remote.file()), remote.data);
    }
}

// The rest of the file under the next HEADER, in smaller blocks, from the
// kept end or from a block boundary inside the part closed, completes the
// very file: one file received, counted once, nothing incomplete, and the
// END asks for no HEADER although more came than READY announced.
TEST(ResizedBlocks, AContinuationCompletesTheFileClosedShort) {
    struct Cut {
        uint64_t from;
        uint16_t blockSize;
        std::vector<uint16_t> sent;
        uint16_t answer;
    };
    struct Case {
        const char* what;
        std::vector<Cut> cuts;   // HEADERs closed short, in order
        uint64_t from;           // the last part, sent whole
        uint16_t blockSize;
    };
    const Case cases[] = {
        {"from the kept end", {{0, 1024, {1, 2, 4}, 3}}, 2048, 128},
        {"from a block inside the part closed", {{0, 1024, {1, 2, 4}, 3}}, 1024, 128},
        {"cut twice, then larger blocks", {{0, 1024, {1, 2}, 3}, {2048, 128, {1, 2, 3, 4, 5}, 6}}, 2688, 512},
        {"cut twice, then from inside the second part",
         {{0, 1024, {1, 2}, 3}, {2048, 128, {1, 2, 3, 4, 5}, 6}},
         2304,
         256},
        {"from byte 0, no block of the first HEADER whole", {{0, 1024, {2, 3}, 1}}, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSender remote(kWithResize, 1);
        uint8_t number = 0;
        for (const Cut& cut : c.cuts) {
            remote.Part(cut.from, cut.blockSize, number == 0 ? 0 : kNamesFlagResized);
            ++number;
            for (uint16_t n : cut.sent) remote.Blocks({n});
            remote.Close();
            const std::vector<DecodedFrame> seeks = ScriptedSender::Seeks(remote.Answers());
            ASSERT_EQ(seeks.size(), 1u);
            EXPECT_EQ(seeks[0].payload, CutAnswer(number, cut.answer));
        }
        remote.Part(c.from, c.blockSize, kNamesFlagResized);
        remote.AllBlocks();
        remote.Close();
        EXPECT_FALSE(ScriptedSender::Has(remote.Answers(), message::kSeek));
        remote.Send(Frame(message::kEnd));
        remote.h.RunToEnd(2000);
        EXPECT_TRUE(ReadFile(remote.file()) == remote.data);
        EXPECT_EQ(remote.h.module.driver.FilesReceived, 1);
        EXPECT_THAT(remote.h.errorLog(), Not(HasSubstr("incomplete")));
        EXPECT_FALSE(ScriptedSender::Has(remote.Answers(), message::kRestart));
        EXPECT_EQ(remote.LastLogLine().substr(0, 1), "H") << remote.transferLog();
        const std::vector<std::string>& messages = remote.h.host.messages;
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "Directories: t:0 r:0; entries announced: 1, taken: 1");
        EXPECT_EQ(messages.back(), "Zarvane finished! (t:0 r:1)  Exit code = 0");
    }
}

// A continuation that fits nothing kept is refused with SKIP, and what the
// refused HEADER's blocks carry is written nowhere.
TEST(ResizedBlocks, AContinuationThatFitsNothingKeptIsRefused) {
    struct Case {
        const char* what;
        uint64_t offset;
        const char* path;
        uint64_t total;   // 0: the file's
    };
    const Case cases[] = {
        {"past the kept end", 3072, "cut.bin", 0},
        {"not on a block of the part closed", 1536, "cut.bin", 0},
        {"another path", 2048, "other.bin", 0},
        {"another total size", 2048, "cut.bin", 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSender remote(kWithResize);
        remote.Part(0, 1024);
        remote.Blocks({1, 2});
        remote.Close();
        remote.Answers();
        remote.Part(c.offset, 128, kNamesFlagResized, c.path, c.total);
        EXPECT_TRUE(ScriptedSender::Has(remote.Answers(), message::kSkip));
        remote.AllBlocks();
        remote.Close();
        EXPECT_THAT(remote.h.errorLog(), HasSubstr("Not receiving '"));
        EXPECT_TRUE(ReadFile(remote.file()) == remote.data.substr(0, 2048));
        EXPECT_FALSE(std::filesystem::exists(remote.h.downDir() + "/other.bin"));
        EXPECT_EQ(remote.h.module.driver.FilesReceived, 0);
    }
}

// No continuation: the next file, or the END, gives the part kept up as a
// chain of segments cut short.
TEST(ResizedBlocks, APartNotContinuedIsReportedIncomplete) {
    for (bool another : {true, false}) {
        for (int keep : {0, 1}) {
            SCOPED_TRACE(std::string(another ? "another file comes" : "the END comes") +
                         (keep ? ", partial files kept" : ""));
            ScriptedSender remote(kWithResize);
            remote.h.module.options().KeepAborted = static_cast<uint8_t>(keep);
            remote.Part(0, 1024);
            remote.Blocks({1});
            remote.Close();
            if (another) {
                remote.data = "another file";
                remote.Part(0, 1024, 0, "next.txt");
                remote.AllBlocks();
                remote.Close();
            }
            EndReception(remote.h.module);
            EXPECT_THAT(remote.h.errorLog(),
                        HasSubstr("cut.bin was incomplete! Its segments stopped at byte 1024 of 4096"));
            EXPECT_EQ(remote.LastLogLine().substr(0, 1), "E") << remote.transferLog();
            EXPECT_EQ(std::filesystem::exists(remote.file()), keep == 1);
            EXPECT_EQ(remote.h.module.driver.FilesReceived, another ? 1 : 0);
        }
    }
}

// From a remote that did not announce resized blocks, a CLOSE short is the
// plain protocol's: no answer, and the file reported incomplete at once.
TEST(ResizedBlocks, WithoutTheCapabilityACloseShortIsIncompleteAtOnce) {
    ScriptedSender remote(kWithoutResize);
    remote.Part(0, 1024);
    remote.Blocks({1});
    remote.Close();
    EXPECT_FALSE(ScriptedSender::Has(remote.Answers(), message::kSeek));
    EXPECT_THAT(remote.h.errorLog(), HasSubstr("was incomplete!"));
    EXPECT_FALSE(std::filesystem::exists(remote.file()));
}

// Flag 04h lifts the END's question for a HEADER missing only where the
// remote resizes its blocks; from any other it is ignored.
TEST(ResizedBlocks, TheResizedFlagCountsOnlyFromARemoteThatResizes) {
    for (bool resizes : {true, false}) {
        SCOPED_TRACE(resizes ? "with resized blocks" : "without");
        ScriptedSender remote(resizes ? kWithResize : kWithoutResize, 2);
        remote.Part(0, 128, kNamesFlagResized);
        remote.AllBlocks();
        remote.Close();
        EXPECT_TRUE(ReadFile(remote.file()) == remote.data);
        remote.Answers();
        remote.Send(Frame(message::kEnd));
        EXPECT_EQ(ScriptedSender::Has(remote.Answers(), message::kRestart), !resizes);
    }
}

// In a HEADER of blocks smaller than the agreed size, the receiver counts
// its stretches in agreed blocks: a gap is asked for again after ten agreed
// blocks' worth of blocks past it, and gone back to at the end; a remote
// without resized blocks gets the plain count whatever its block size.
TEST(ResizedBlocks, TheReceiverCountsStretchesInAgreedBlocks) {
    struct Case {
        const char* what;
        uint8_t caps;
        uint16_t blockSize;
        std::string answers;   // to block 1, after its first NAK: "<block><code>" each
    };
    const Case cases[] = {
        {"128-byte blocks from a remote that resizes", kWithResize, 128, "81N 128S"},
        {"the agreed size", kWithResize, 1024, "11N 16S"},
        {"128-byte blocks from a remote that does not resize", kWithoutResize, 128,
         "11N 21N 31N 41N 51N 128S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSender remote(c.caps);
        const Bytes bytes = RandomBytes(16 * 1024, 36);
        remote.data.assign(bytes.begin(), bytes.end());
        remote.Part(0, c.blockSize, c.blockSize == 1024 ? 0 : kNamesFlagResized);
        remote.DamagedBlock(1);
        std::string answers;
        for (const DecodedFrame& f : remote.Answers()) {
            if (f.code != message::kAck) answers += static_cast<char>(f.code);
        }
        EXPECT_EQ(answers, "N");
        answers.clear();
        for (uint16_t n = 2; n <= remote.PartBlocks(); ++n) {
            remote.Blocks({n});
            for (const DecodedFrame& f : remote.Answers()) {
                if (f.code == message::kAck || f.payload.size() < 3 || ReadWord(f.payload.data(), 1) != 1) continue;
                const std::string answer = std::to_string(n) + static_cast<char>(f.code);
                // The SEEK at the last block may go twice; once says it.
                if (answers.ends_with(answer)) continue;
                answers += (answers.empty() ? "" : " ") + answer;
            }
        }
        EXPECT_EQ(answers, c.answers);
    }
}

// Damaged blocks in a row end the transfer after as many bytes as MaxError
// agreed blocks, not after MaxError small blocks.
TEST(ResizedBlocks, RepeatedDamageIsCountedInAgreedBlocks) {
    struct Case {
        const char* what;
        uint8_t caps;
        uint16_t blockSize;
        int factor;   // damaged blocks per agreed block
    };
    const Case cases[] = {
        {"the agreed size", kWithResize, 1024, 1},
        {"128-byte blocks from a remote that resizes", kWithResize, 128, 8},
        {"128-byte blocks from a remote that does not resize", kWithoutResize, 128, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSender remote(c.caps);
        const int maxError = remote.h.module.options().MaxError;
        remote.Part(0, c.blockSize, c.blockSize == 1024 ? 0 : kNamesFlagResized);
        int damaged = 0;
        while (remote.h.module.driver.ExitCode == 0 && damaged < 100 * maxError) {
            remote.DamagedBlock(1);
            ++damaged;
        }
        EXPECT_EQ(damaged, maxError * c.factor);
        EXPECT_THAT(remote.h.errorLog(), HasSubstr("Excessive repeated errors!"));
    }
}

// ---- the sender, against a strict scripted receiver -------------------------

// A receiver that NAKs most of the first blocks once, as a noisy line makes
// it, and answers a CLOSE of a file short with the SEEK of four bytes for
// the last whole block it has (so that the sender must go on from the
// answer, not from what it sent).
struct NoisyReceiver {
    explicit NoisyReceiver(uint8_t caps) {
        f.stub.readyCapabilities = caps;
        for (uint16_t n = 1; n <= 64; ++n) {
            if (n % 3 != 0) f.stub.nakOnce[n] = 1;
        }
        f.stub.onClose = [this](StubReceiver& stub, const ReceivedFile& file) {
            if (file.blocksSeen.size() == file.blocks) return;
            uint16_t whole = 0;
            while (file.blocksSeen.contains(static_cast<uint16_t>(whole + 1))) ++whole;
            answered = std::max<uint16_t>(whole, 1);
            // Answers to the blocks of the HEADER closed mean nothing now.
            stub.SendSeek(1);
            stub.SendAck(whole);
            stub.Send('S', CutAnswer(file.fileNumber, answered));
        };
    }
    std::vector<DecodedFrame> Sent() const { return DecodeFrames(f.Sent()); }

    SenderFixture f;
    const Bytes data = RandomBytes(64 * 1024, 31);
    uint16_t answered = 0;
};

TEST(ResizedBlocks, TheSenderClosesShortAndGoesOnFromTheAnswerInSmallerBlocks) {
    NoisyReceiver r(kWithResize);
    r.f.Start({r.f.AddFile("NOISY.BIN", r.data)});
    ASSERT_TRUE(r.f.Run(10 * 60 * 1000));
    EXPECT_EQ(r.f.h.exitCode(), 0) << r.f.h.errorLog();
    EXPECT_EQ(r.f.h.module.driver.FilesSent, 1);
    ASSERT_NE(r.answered, 0) << "no CLOSE before the end of the file";
    EXPECT_THAT(r.f.h.errorLog(), HasSubstr("Going on in 128-byte blocks"));

    // On the wire: L, HEADER of 1024, DATA..., CLOSE, then no DATA of the
    // HEADER closed before the continuation's names frame and HEADER.
    const std::vector<DecodedFrame> frames = r.Sent();
    auto close = std::find_if(frames.begin(), frames.end(), [](const DecodedFrame& fr) { return fr.code == 'C'; });
    ASSERT_NE(close, frames.end());
    auto next = std::find_if(close, frames.end(), [](const DecodedFrame& fr) { return fr.code != 'C'; });
    ASSERT_NE(next, frames.end());
    EXPECT_EQ(next->code, message::kNamesFrame);
    ASSERT_GE(r.f.stub.files.size(), 2u);
    ASSERT_EQ(r.f.stub.namesFrames.size(), r.f.stub.files.size());
    EXPECT_EQ(r.f.stub.files[0].blockSize, 1024);
    const std::optional<NamesFrame> first = DecodeNamesFrame(r.f.stub.namesFrames[0]);
    const std::optional<NamesFrame> going = DecodeNamesFrame(r.f.stub.namesFrames[1]);
    ASSERT_TRUE(first && going);
    EXPECT_EQ(first->flags & kNamesFlagResized, 0);
    EXPECT_EQ(first->segmentOffset, 0u);
    EXPECT_EQ(going->segmentOffset, uint64_t{r.answered - 1u} * 1024);
    EXPECT_NE(going->flags & kNamesFlagResized, 0);
    EXPECT_EQ(going->path, first->path);
    EXPECT_EQ(going->size, r.data.size());
    EXPECT_EQ(going->mtime, first->mtime);
    EXPECT_EQ(going->mode, first->mode);
    EXPECT_EQ(r.f.stub.files[1].fileNumber, 2);
    EXPECT_EQ(r.f.stub.files[1].blockSize, 128);
    EXPECT_EQ(r.f.stub.files[1].size, r.data.size() - going->segmentOffset);

    // Every part laid at its offset, a later one over an earlier: the file.
    Bytes rebuilt(r.data.size());
    for (size_t i = 0; i < r.f.stub.files.size(); ++i) {
        const std::optional<NamesFrame> names = DecodeNamesFrame(r.f.stub.namesFrames[i]);
        ASSERT_TRUE(names);
        const Bytes& part = r.f.stub.files[i].data;
        std::copy(part.begin(), part.end(), rebuilt.begin() + static_cast<std::ptrdiff_t>(names->segmentOffset));
        if (i > 0) {
            EXPECT_NE(names->flags & kNamesFlagResized, 0);
        }
    }
    EXPECT_TRUE(rebuilt == r.data);
    EXPECT_TRUE(r.f.stub.endSeen);
}

// The receiver had every block when the CLOSE for a change of block size
// came, as when its last answers are lost, and answers only that CLOSE
// repeated, with the block after the last: the file is sent, under its one
// HEADER, with no CLOSE more and nothing of it sent again. It went
// unanswered before, and the sender gave up after five time-outs on a file
// that had arrived.
TEST(ResizedBlocks, AnAnswerPastTheLastBlockIsTheFileSent) {
    NoisyReceiver r(kWithResize);
    r.f.stub.onClose = [](StubReceiver& stub, const ReceivedFile& file) {
        if (file.closes >= 2) stub.Send('S', CutAnswer(file.fileNumber, static_cast<uint16_t>(file.blocks + 1)));
    };
    r.f.Start({r.f.AddFile("NOISY.BIN", r.data)});
    ASSERT_TRUE(r.f.Run(10 * 60 * 1000));
    EXPECT_EQ(r.f.h.exitCode(), 0) << r.f.h.errorLog();
    EXPECT_EQ(r.f.h.module.driver.FilesSent, 1);
    ASSERT_EQ(r.f.stub.files.size(), 1u);
    EXPECT_EQ(r.f.stub.files[0].closes, 2);
    EXPECT_THAT(r.f.h.errorLog(), HasSubstr("File 1 sent OK"));
    EXPECT_THAT(r.f.h.errorLog(), Not(HasSubstr("Going on in")));
    EXPECT_TRUE(r.f.stub.endSeen);
}

// Bit errors both ways on a line told the fastest rate, as a pipe is: the
// last answers of a file are lost now and then just as the sender has
// decided to close it for smaller blocks. However the run goes, both sides
// end well with the file whole.
TEST(ResizedBlocks, NoNoisyRunLeavesTheSenderWaitingForAFileThatArrived) {
    const Bytes data = RandomBytes(64 * 1024, 36);
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        LineOptions o;
        o.aToB.bitErrorRate = 1e-4;
        o.bToA.bitErrorRate = 1e-4;
        o.seed = seed;
        TwoEngineLine line(o);
        line.a.host.rateWord = RateWord(kFastestCodedRate);
        line.b.host.rateWord = RateWord(kFastestCodedRate);
        line.a.Offer("NOISY.BIN", data);
        line.StartBoth(true, false);
        const TwoEngineLine::Result run = line.Run(20 * 60 * 1000);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(line.a.exitCode(), 0);
        EXPECT_EQ(line.b.exitCode(), 0);
        EXPECT_EQ(line.b.Received("NOISY.BIN"), data);
    }
}

// A remote that did not announce resized blocks sees only the agreed size
// and a CLOSE of every file whole, however noisy the line.
TEST(ResizedBlocks, WithoutTheCapabilityTheSenderKeepsTheAgreedSize) {
    NoisyReceiver r(kWithoutResize);
    r.f.Start({r.f.AddFile("NOISY.BIN", r.data)});
    ASSERT_TRUE(r.f.Run(10 * 60 * 1000));
    EXPECT_EQ(r.f.h.exitCode(), 0) << r.f.h.errorLog();
    EXPECT_EQ(r.answered, 0);
    ASSERT_EQ(r.f.stub.files.size(), 1u);
    EXPECT_EQ(r.f.stub.files[0].blockSize, 1024);
    EXPECT_EQ(r.f.stub.filesComplete, 1);
    EXPECT_TRUE(r.f.stub.files[0].data == r.data);
    for (const std::string& v : r.f.stub.violations) EXPECT_THAT(v, Not(HasSubstr("closed with")));
    EXPECT_THAT(r.f.h.errorLog(), Not(HasSubstr("Going on")));
}

// A SEEK of four bytes in the middle of a file is never a SEEK back: from a
// remote without resized blocks, or with another last byte, it is damaged;
// as the answer to no CLOSE it changes nothing.
TEST(ResizedBlocks, AFourByteSeekIsOnlyEverTheAnswerToAClose) {
    struct Case {
        const char* what;
        uint8_t caps;
        uint8_t mark;
        const char* reported;   // in the error log; "" none
        uint16_t block = 3;     // the block it names, of the file's 16
    };
    const Case cases[] = {
        {"from a remote without resized blocks", kWithoutResize, 'C', "Bad SEEK"},
        {"with another last byte", kWithResize, 'X', "Bad message code"},
        {"answering no CLOSE", kWithResize, 'C', ""},
        // The answer that says the receiver has the whole file, with no
        // CLOSE to answer: the file still goes whole.
        {"past the last block, answering no CLOSE", kWithResize, 'C', "", 17},
        {"far past the last block", kWithResize, 'C', "", 200},
    };
    const Bytes data = RandomBytes(16 * 1024, 34);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SenderFixture f;
        f.stub.readyCapabilities = c.caps;
        f.stub.onData = [&](StubReceiver& stub, uint8_t, uint16_t block) {
            if (block == 10) {
                stub.Send('S', {stub.files.back().fileNumber, static_cast<uint8_t>(c.block),
                                static_cast<uint8_t>(c.block >> 8), c.mark});
            }
        };
        f.Start({f.AddFile("FILE.BIN", data)});
        ASSERT_TRUE(f.Run(5 * 60 * 1000));
        EXPECT_EQ(f.h.exitCode(), 0) << f.h.errorLog();
        ASSERT_EQ(f.stub.files.size(), 1u);
        EXPECT_EQ(f.stub.filesComplete, 1);
        EXPECT_TRUE(f.stub.files[0].data == data);
        EXPECT_THAT(f.h.errorLog(), Not(HasSubstr("Seek back")));
        if (*c.reported) {
            EXPECT_THAT(f.h.errorLog(), HasSubstr(c.reported));
        }
    }
}

// ---- two Zarvanes --------------------------------------------------------------

// The block size of every HEADER `e` sent.
std::vector<uint16_t> HeaderBlockSizes(const Engine& e) {
    std::vector<uint16_t> sizes;
    for (const DecodedFrame& f : DecodeFrames(e.host.fromModule)) {
        if (f.code == message::kHeader && f.payload.size() >= kFileHeaderSize) {
            sizes.push_back(ReadWord(f.payload.data(), kHeaderBlockSize));
        }
    }
    return sizes;
}

TEST(ResizedBlocks, TwoZarvanesOnANoisyLineGoOnInSmallBlocks) {
    struct Case {
        const char* what;
        double bitErrors;
        uint64_t seed;
        const char* withoutExtensions = "";   // "a", "b" or ""
        bool goesOn = true;
        std::vector<std::pair<char, int>> lostAToB = {};   // frames lost whole
        std::vector<std::pair<char, int>> lostBToA = {};
        bool moreFiles = false;               // an empty file and a small one after the first
        bool crashRecovery = false;
        bool bothWays = false;                // b sends a file of its own at the same time
    };
    const Case cases[] = {
        {"1e-4, seed 1", 1e-4, 1},
        {"1e-4, seed 2", 1e-4, 2},
        {"1e-4, no extension at the sender", 1e-4, 1, "a", false},
        {"1e-4, no extension at the receiver", 1e-4, 1, "b", false},
        {"a clean line", 0, 1, "", false},
        {"the first CLOSE lost", 1e-4, 1, "", true, {{'C', 1}}},
        {"the first SEEK lost", 1e-4, 1, "", true, {}, {{'S', 1}}},
        {"three files, one empty", 1e-4, 1, "", true, {}, {}, true},
        {"with crash recovery", 1e-4, 1, "", true, {}, {}, false, true},
        {"both ways at once", 1e-4, 1, "", true, {}, {}, false, false, true},
    };
    const Bytes data = RandomBytes(64 * 1024, 32);
    const Bytes small = RandomBytes(20000, 33);
    const Bytes backData = RandomBytes(64 * 1024, 35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineOptions o;
        o.seed = c.seed;
        o.aToB.framesLost = c.lostAToB;
        o.bToA.framesLost = c.lostBToA;
        o.aToB.bitErrorRate = c.bitErrors;
        o.bToA.bitErrorRate = c.bitErrors;
        TwoEngineLine line(o);
        for (Engine* e : {&line.a, &line.b}) {
            e->KeepErrorLog();
            if (c.crashRecovery) e->SetSetting("CrashRecovery", "1");
        }
        if (std::string(c.withoutExtensions) == "a") line.a.SetSetting("Extensions", "0");
        if (std::string(c.withoutExtensions) == "b") line.b.SetSetting("Extensions", "0");
        line.a.Offer("NOISY.BIN", data);
        if (c.moreFiles) {
            line.a.Offer("EMPTY.TXT", {});
            line.a.Offer("SMALL.BIN", small);
        }
        if (c.bothWays) line.b.Offer("BACK.BIN", backData);
        line.StartBoth(true, c.bothWays);
        ASSERT_TRUE(line.Run(20 * 60 * 1000).finished);
        EXPECT_EQ(line.statsAToB().framesLost + line.statsBToA().framesLost, c.lostAToB.size() + c.lostBToA.size());
        EXPECT_TRUE(line.b.Received("NOISY.BIN") == data);
        EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
        EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
        const int files = c.moreFiles ? 3 : 1;
        if (c.moreFiles) {
            EXPECT_TRUE(line.b.Received("EMPTY.TXT") == Bytes{});
            EXPECT_TRUE(line.b.Received("SMALL.BIN") == small);
        }
        const std::string back = c.bothWays ? "1" : "0";
        if (c.bothWays) {
            EXPECT_TRUE(line.a.Received("BACK.BIN") == backData);
            EXPECT_THAT(line.b.errorLog(), HasSubstr("Going on in 128-byte blocks"));
        }
        EXPECT_EQ(line.a.lastMessage(),
                  "Zarvane finished! (t:" + std::to_string(files) + " r:" + back + ")  Exit code = 0");
        EXPECT_EQ(line.b.lastMessage(),
                  "Zarvane finished! (t:" + back + " r:" + std::to_string(files) + ")  Exit code = 0");
        const std::vector<std::string>& messages = line.b.host.messages;
        ASSERT_GE(messages.size(), 2u);
        EXPECT_THAT(messages[messages.size() - 2], HasSubstr("entries announced: " + std::to_string(files) +
                                                            ", taken: " + std::to_string(files)));
        EXPECT_THAT(line.b.errorLog(), Not(HasSubstr("incomplete")));
        const std::vector<uint16_t> sizes = HeaderBlockSizes(line.a);
        if (c.goesOn) {
            EXPECT_THAT(line.a.errorLog(), HasSubstr("Going on in 128-byte blocks"));
            EXPECT_GE(sizes.size(), static_cast<size_t>(files) + 1);
        } else {
            EXPECT_THAT(line.a.errorLog(), Not(HasSubstr("Going on")));
            EXPECT_THAT(sizes, ::testing::Each(1024));
            if (c.bitErrors == 0) {
                EXPECT_EQ(sizes.size(), 1u);
            }
        }
    }
}

// A noisy run cut by carrier loss while the file goes on in small blocks
// keeps what came, and a run with crash recovery completes it.
TEST(ResizedBlocks, ACarrierLostInAContinuationIsRecoveredByTheNextRun) {
    const Bytes data = RandomBytes(64 * 1024, 37);
    LineOptions o;
    o.aToB.bitErrorRate = 1e-4;
    o.bToA.bitErrorRate = 1e-4;
    Bytes kept;
    {
        LineOptions cut = o;
        cut.aToB.carrierLossAfter = 45000;
        TwoEngineLine line(cut);
        for (Engine* e : {&line.a, &line.b}) {
            e->SetSetting("CrashRecovery", "1");
            e->KeepErrorLog();
        }
        line.a.Offer("NOISY.BIN", data);
        line.StartBoth(true, false);
        ASSERT_TRUE(line.Run(20 * 60 * 1000).finished);
        EXPECT_THAT(line.a.errorLog(), HasSubstr("Going on in 128-byte blocks"));
        EXPECT_EQ(line.b.exitCode(), exit_code::kCarrierLost);
        const std::optional<Bytes> partial = line.b.Received("NOISY.BIN");
        ASSERT_TRUE(partial.has_value());
        kept = *partial;
    }
    ASSERT_LT(kept.size(), data.size());
    // What the continuation brought is kept too (crash recovery checks
    // it block by block, holes and all).
    EXPECT_GT(kept.size(), 13312u);
    o.seed = 2;
    TwoEngineLine line(o);
    for (Engine* e : {&line.a, &line.b}) {
        e->SetSetting("CrashRecovery", "1");
        e->KeepErrorLog();
    }
    line.a.Offer("NOISY.BIN", data);
    WriteFile(line.b.downDir() + "/NOISY.BIN", std::string(kept.begin(), kept.end()));
    line.StartBoth(true, false);
    ASSERT_TRUE(line.Run(20 * 60 * 1000).finished);
    EXPECT_EQ(line.a.exitCode(), 0) << line.a.errorLog();
    EXPECT_EQ(line.b.exitCode(), 0) << line.b.errorLog();
    EXPECT_TRUE(line.b.Received("NOISY.BIN") == data);
}

}  // namespace
}  // namespace zv::test
