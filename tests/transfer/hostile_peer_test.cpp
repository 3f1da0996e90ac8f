// A peer that breaks the rules on purpose: file names meant to escape the
// download directory or to reach the user's terminal, damaged, truncated
// and oversized frames, and plain garbage. Each gets a clear message, the
// module goes on working, and nothing is written anywhere but straight
// inside the download directory.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "host/driver_record.h"
#include "host/host_records.h"
#include "protocol/crc32.h"
#include "protocol/extension.h"
#include "protocol/handshake.h"
#include "protocol/names_frame.h"
#include "protocol/reception.h"
#include "platform/beneath.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "support/frames.h"
#include "support/module_harness.h"
#include "transfer/blocks.h"
#include "transfer/receiver.h"
#include "transfer/substitution.h"
#include "transfer/transmitter.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const Bytes kContent = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'e', 'e', 'r'};

// The HEADER payload; the name is copied as it is, up to 13 bytes, so a
// name of 13 characters has no NUL.
Bytes Header(const std::string& name, uint32_t size, uint16_t blockSize = 1024) {
    Bytes p(kFileHeaderSize, 0);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 13), p.begin());
    WriteLong(p.data(), kHeaderSize, size);
    WriteWord(p.data(), kHeaderBlocks, blockSize == 0 ? 1 : static_cast<uint16_t>(BlockCountFor(size, blockSize)));
    WriteWord(p.data(), kHeaderBlockSize, blockSize);
    p[kHeaderFileNumber] = 1;
    return p;
}

Bytes DataBlock(uint16_t block, const Bytes& bytes) {
    Bytes p = {1, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
    p.insert(p.end(), kFixedTable.begin(), kFixedTable.end());
    p.insert(p.end(), bytes.begin(), bytes.end());
    return p;
}

// Every file and directory below `root`, relative to it.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        entries.insert(std::filesystem::relative(entry.path(), root).string());
    }
    return entries;
}

// A receiving module with the test as its remote, which has sent its
// hello announcing `announced` (the extension's capability bits) and
// nothing more of the handshake: the module knows what the remote may send,
// and nothing of the extension is in force yet.
class Peer {
public:
    explicit Peer(uint8_t announced = capability::kAll) {
        h.Start();
        h.module.options().ErrorLogFile = h.errorLogPath();
        before_ = Tree(h.dir.path());
        before_.insert("error.log");
        h.module.options().StatusLogFile = h.dir / "transfer.log";
        before_.insert("transfer.log");
        ReadyFields hello;
        hello.optionFlags = 0;
        Bytes ready = ReadyPayload(hello);
        if (announced != 0) {
            ready[16] = 'Z';
            ready[17] = 'x';
            ready[18] = 1;
            ready[19] = announced;
        }
        Send(Frame(message::kReadyNoFiles, ready));
        Answers();
    }

    void Send(const Bytes& bytes) {
        h.host.toModule.insert(h.host.toModule.end(), bytes.begin(), bytes.end());
        ReceivePump(h.module);
    }
    void SendFile(const std::string& name) {
        Send(Frame('O', Header(name, static_cast<uint32_t>(kContent.size()))));
        Send(Frame('D', DataBlock(1, kContent)));
        Send(Frame('C'));
    }
    // A names frame for `path` with a total size of `total` bytes and the
    // segment at `offset`, then the file under the DOS name X.TXT: an empty
    // one when the total is 0, else kContent.
    void SendNamed(const std::string& path, uint8_t flags, uint64_t offset = 0, uint64_t total = kContent.size()) {
        NamesFrame frame;
        frame.fileNumber = 1;
        frame.flags = flags;
        frame.segmentOffset = offset;
        frame.size = total;
        frame.path = path;
        frame.mode = 0644;
        Send(Frame('L', EncodeNamesFrame(frame)));
        if (total == 0) {
            Send(Frame('O', Header("X.TXT", 0)));
            Send(Frame('C'));
        } else {
            SendFile("X.TXT");
        }
    }
    std::string transferLog() const { return ReadFile(h.dir / "transfer.log"); }
    // The codes of the module's answers since the last call.
    std::string Answers() {
        std::string codes;
        for (const DecodedFrame& frame : DecodeFrames(h.host.fromModule)) codes += static_cast<char>(frame.code);
        h.host.fromModule.clear();
        return codes;
    }
    // What has appeared in the module's directory since the start.
    std::set<std::string> NewEntries() const {
        std::set<std::string> added;
        for (const std::string& entry : Tree(h.dir.path())) {
            if (!before_.contains(entry)) added.insert(entry);
        }
        return added;
    }

    ModuleHarness h;

private:
    std::set<std::string> before_;
};

TEST(HostilePeer, NamesLandStraightInsideTheDownloadDirectoryOrAreRefused) {
    struct Case {
        std::string name;       // as the HEADER carries it
        std::string written;    // the file under down/, or empty when refused
        std::string message;    // in the error log, which names the file as it is on disk
    };
    const Case cases[] = {
        {"../x", "x", "/down/x (1 blocks, 10 bytes)"},
        {"../../../tmp", "tmp", "/down/tmp (1 blocks"},
        {"/etc/passwd", "passwd", "/down/passwd (1 blocks"},
        {"..\\..\\a.ini", "a.ini", "/down/a.ini (1 blocks"},
        {"a:b", "b", "/down/b (1 blocks"},
        {"C:\\AUTOEXEC", "AUTOEXEC", "/down/AUTOEXEC (1 blocks"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKL", "/down/ABCDEFGHIJKL (1 blocks"},   // 13 bytes, no NUL
        // Device names of DOS are ordinary names here.
        {"CON", "CON", "/down/CON (1 blocks"},
        {"NUL", "NUL", "/down/NUL (1 blocks"},
        {"AUX", "AUX", "/down/AUX (1 blocks"},
        {"COM1", "COM1", "/down/COM1 (1 blocks"},
        {"LPT1", "LPT1", "/down/LPT1 (1 blocks"},
        {"PRN", "PRN", "/down/PRN (1 blocks"},
        {"", "", "Refused file name: ''"},
        {"..", "", "Refused file name: '..'"},
        {"x/..", "", "Refused file name: 'x/..'"},
        {"dir/", "", "Refused file name: 'dir/'"},
        {".profile", "", "Refused file name: '.profile'"},
        // Control characters would reach the user's terminal wherever the
        // name is shown; the refusal shows them escaped.
        {"a\x1b]2;x\x07.b", "", "Refused file name: 'a\\x1B]2;x\\x07.b'"},
        {"new\nline", "", "Refused file name: 'new\\x0Aline'"},
        {"a\xc2\x9b" "2J.b", "", "Refused file name: 'a\\u009B2J.b'"},   // CSI, as UTF-8
        {"caf\xc3\xa9", "caf\xc3\xa9", "/down/caf\xc3\xa9 (1 blocks"},   // a letter stays
    };
    for (const Case& c : cases) {
        Peer peer;
        peer.SendFile(c.name);
        std::string log = peer.h.errorLog();
        EXPECT_THAT(log, HasSubstr(c.message)) << c.name;
        if (c.written.empty()) {
            EXPECT_THAT(peer.NewEntries(), IsEmpty()) << c.name;
            EXPECT_EQ(peer.Answers(), "K") << c.name;
        } else {
            EXPECT_THAT(peer.NewEntries(), ElementsAre("down/" + c.written)) << c.name;
            EXPECT_EQ(peer.h.Received(c.written), kContent) << c.name;
            EXPECT_EQ(peer.Answers(), "A") << c.name;
        }
    }
}

// The same through the names frame of two Zarvanes: a real name is taken
// only when it is one harmless name; anything else leaves the file under
// the DOS name of its HEADER, and the user is told why.
TEST(HostilePeer, RealNamesAreTakenOnlyWhenHarmless) {
    struct Case {
        std::string path;       // as the names frame carries it
        std::string written;    // the file under down/
        std::string message;    // in the error log
        uint8_t flags = 0;
        uint64_t offset = 0;
        uint8_t fileNumber = 1;
    };
    const std::string tooLong(256, 'x');
    const Case cases[] = {
        {"R\xc3\xa9sum\xc3\xa9 2026 (final).pdf", "R\xc3\xa9sum\xc3\xa9 2026 (final).pdf", "(1 blocks, 10 bytes)"},
        {std::string(255, 'y'), std::string(255, 'y'), "(1 blocks"},
        {"a:b c", "a:b c", "(1 blocks"},   // a colon is a letter of a name here
        {"../x", "X.TXT", "Real name '../x' refused (not a single name): receiving it as X.TXT"},
        {"a/b", "X.TXT", "Real name 'a/b' refused (not a single name)"},
        {"/etc/passwd", "X.TXT", "Real name '/etc/passwd' refused (not a single name)"},
        {"..\\a.ini", "X.TXT", "refused (not a single name)"},
        {"..", "X.TXT", "Real name '..' refused (begins with a dot)"},
        {".", "X.TXT", "Real name '.' refused (begins with a dot)"},
        {".bashrc", "X.TXT", "Real name '.bashrc' refused (begins with a dot)"},
        {tooLong, "X.TXT", "refused (longer than 255 bytes)"},
        {std::string("a\0b", 3), "X.TXT", "Real name 'a\\x00b' refused (holds a NUL byte)"},
        {"a\x1b]2;x\x07.b", "X.TXT", "Real name 'a\\x1B]2;x\\x07.b' refused (holds a control character)"},
        {"a\xc2\x9b" "2J.b", "X.TXT", "Real name 'a\\u009B2J.b' refused (holds a control character)"},
        // Bytes outside UTF-8 read as the DOS code page, as any name is.
        {"bad\xff\xfe", "X.TXT", "Real name 'bad\xc2\xa0\xe2\x96\xa0' refused (not UTF-8)"},
        {"over\xc0\xaflong", "X.TXT", "refused (not UTF-8)"},
        {"surrogate\xed\xa0\x80", "X.TXT", "refused (not UTF-8)"},
    };
    for (const Case& c : cases) {
        Peer peer;
        NamesFrame frame;
        frame.fileNumber = c.fileNumber;
        frame.flags = c.flags;
        frame.segmentOffset = c.offset;
        frame.size = kContent.size();
        frame.path = c.path;
        frame.mode = 0644;
        peer.Send(Frame('L', EncodeNamesFrame(frame)));
        peer.SendFile("X.TXT");
        std::string log = peer.h.errorLog();
        EXPECT_THAT(log, HasSubstr(c.message)) << c.path;
        EXPECT_THAT(peer.NewEntries(), ElementsAre("down/" + c.written)) << c.path;
        EXPECT_EQ(peer.h.Received(c.written), kContent) << c.path;
        EXPECT_EQ(peer.Answers(), "A") << c.path;
    }
}

// Paths of a tree and segments through the names frame: a path is
// recreated below the download directory or refused with SKIP, never taken
// flat under the DOS name, and nothing is written outside, whatever link
// lies on the way.
TEST(HostilePeer, TreePathsStayBelowTheDownloadDirectory) {
    struct Case {
        std::string path;               // as the names frame carries it
        std::set<std::string> entries;  // what appears in the module's directory
        std::string message;            // in the error log
        std::string answer = "K";
        uint8_t flags = kNamesFlagRelativePath;
        uint64_t offset = 0;
        uint8_t fileNumber = 1;
    };
    const Case cases[] = {
        {"sub/y", {"down/sub", "down/sub/y"}, "/down/sub/y (1 blocks, 10 bytes)", "A"},
        {"../x", {}, "Not receiving '../x': not a plain relative path"},
        {"a/../../x", {}, "Not receiving 'a/../../x': not a plain relative path"},
        {"/etc/passwd", {}, "Not receiving '/etc/passwd': not a plain relative path"},
        {"a//b", {}, "not a plain relative path"},
        {"a/.hidden", {}, "Not receiving 'a/.hidden': a hidden name (--hidden takes them)"},
        {"a/b\x1b[2J", {}, "Not receiving 'a/b\\x1B[2J': a name that cannot be taken (holds a control character)"},
        {"a\b/c", {}, "a name that cannot be taken"},
        // A link the receiving side has in the download directory.
        {"ln/x", {}, "Not receiving 'ln/x': "},
        {"sub", {}, "Not receiving 'sub': a directory outside a tree", "K", kNamesFlagDirectory},
        {"big", {}, "Not receiving 'big': a segment at byte 65536 that follows none received here", "K", 0, 65536},
        // A frame for another file is not this file's: it is asked for again.
        {"other", {}, "The real name of X.TXT did not come: asking for it again", "P", 0, 0, 2},
    };
    for (const Case& c : cases) {
        Peer peer;
        const std::string outside = peer.h.dir.path() + "/outside";
        std::filesystem::create_directory(outside);
        ASSERT_EQ(::symlink(outside.c_str(), (peer.h.downDir() + "/ln").c_str()), 0);
        NamesFrame frame;
        frame.fileNumber = c.fileNumber;
        frame.flags = c.flags;
        frame.segmentOffset = c.offset;
        frame.size = c.offset + kContent.size();
        frame.path = c.path;
        frame.mode = 0644;
        peer.Send(Frame('L', EncodeNamesFrame(frame)));
        peer.SendFile("X.TXT");
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(c.message)) << c.path;
        std::set<std::string> expected = c.entries;
        expected.insert("outside");
        EXPECT_EQ(peer.NewEntries(), expected) << c.path;
        EXPECT_EQ(peer.Answers(), c.answer) << c.path;
    }
}

// A name that is not plain UTF-8 or that makes the text read as another
// is refused wherever it stands: a single real name falls back to the DOS
// name, a component of a tree refuses its entry. The refusal shows the
// name as the user's terminal may show it (an escape for what would steer
// it, the DOS code page for bytes outside UTF-8), and it never reaches the
// disk or the transfer log.
TEST(HostilePeer, EveryComponentOfATreeIsCheckedAsASingleNameIs) {
    const auto dos = [](const std::string& bytes) { return plat::OemToAnsi(bytes); };
    struct Case {
        std::string name;    // one name, as the frame carries it
        std::string shown;   // in the refusal
        std::string reason;
    };
    const Case cases[] = {
        {"bad\xff", dos("bad\xff"), "not UTF-8"},
        {"etc\xc0\xafpasswd", dos("etc\xc0\xafpasswd"), "not UTF-8"},   // '/' in an overlong form
        {"\xc0\xae\xc0\xae", dos("\xc0\xae\xc0\xae"), "not UTF-8"},    // ".." so
        {"a\xc0\x80" "b", dos("a\xc0\x80" "b"), "not UTF-8"},                // NUL so
        {"half\xed\xa0\x80", dos("half\xed\xa0\x80"), "not UTF-8"},      // a surrogate
        {"far\xf4\x90\x80\x80", dos("far\xf4\x90\x80\x80"), "not UTF-8"},   // past U+10FFFF
        {"csi\x9b" "2J", dos("csi\x9b" "2J"), "not UTF-8"},                  // a C1 control, raw
        {"a\x1b[2J", "a\\x1B[2J", "holds a control character"},
        {"csi\xc2\x9b" "2J", "csi\\u009B2J", "holds a control character"},
        {"gnp\xe2\x80\xaetxt.exe", "gnp\\u202Etxt.exe", "holds a character that reorders the text"},
        {"a\xe2\x80\xaa" "b", "a\\u202Ab", "holds a character that reorders the text"},
        {"a\xe2\x81\xa6" "b", "a\\u2066b", "holds a character that reorders the text"},
        {"a\xe2\x81\xa9" "b", "a\\u2069b", "holds a character that reorders the text"},
    };
    for (const Case& c : cases) {
        {
            Peer peer;
            peer.SendNamed(c.name, 0);
            EXPECT_THAT(peer.h.errorLog(),
                        HasSubstr("Real name '" + c.shown + "' refused (" + c.reason + "): receiving it as X.TXT"))
                << c.shown;
            EXPECT_THAT(peer.NewEntries(), ElementsAre("down/X.TXT")) << c.shown;
            EXPECT_THAT(peer.transferLog(), HasSubstr("/down/X.TXT")) << c.shown;
            EXPECT_EQ(peer.Answers(), "A") << c.shown;
        }
        Peer peer;
        peer.SendNamed("top/" + c.name + "/f", kNamesFlagRelativePath);
        EXPECT_THAT(peer.h.errorLog(), HasSubstr("Not receiving 'top/" + c.shown + "/f': a name that cannot be taken (" +
                                                 c.reason + ")"))
            << c.shown;
        EXPECT_THAT(peer.NewEntries(), IsEmpty()) << c.shown;
        EXPECT_EQ(peer.transferLog(), "") << c.shown;
        EXPECT_EQ(peer.Answers(), "K") << c.shown;
    }
}

// Each capability is taken only from a remote that announced it, even when
// its hello is the only READY of it that came: a tree entry or a segment
// from a remote that did not is refused (with SKIP when it has data), never
// taken flat under its DOS name; a names frame from a remote that announced
// none is a message this side does not know.
TEST(HostilePeer, OnlyWhatTheRemoteAnnouncedIsTaken) {
    constexpr uint64_t kSegment = 65535ull * 1024;
    constexpr uint64_t kWhole = kSegment + 10;   // the total of a file in two segments
    const uint8_t names = capability::kNames;
    const uint8_t inTree = kNamesFlagRelativePath;
    struct Case {
        const char* what;
        uint8_t announced;
        std::string path;
        uint8_t flags;
        uint64_t offset;
        uint64_t total;
        std::string message;
        std::set<std::string> entries;
        std::string answer;
    };
    const Case cases[] = {
        {"tree entry", names, "sub/y", inTree, 0, 10, "Not receiving 'sub/y': the remote did not announce directory trees", {}, "K"},
        {"directory entry", names, "sub", inTree | kNamesFlagDirectory, 0, 0,
         "Not receiving 'sub': the remote did not announce directory trees", {}, ""},
        {"tree, segments announced", names | capability::kSegments, "sub/y", inTree, 0, 10,
         "the remote did not announce directory trees", {}, "K"},
        {"first segment", names, "big", 0, 0, kWhole, "Not receiving 'big': the remote did not announce files in segments", {}, "K"},
        {"later segment", names, "big", 0, kSegment, kWhole,
         "Not receiving 'big': the remote did not announce files in segments", {}, "K"},
        {"segment, trees announced", names | capability::kTrees, "big", 0, kSegment, kWhole,
         "the remote did not announce files in segments", {}, "K"},
        {"trees without names", capability::kTrees, "sub/y", inTree, 0, 10, "Bad message code '76'", {"down/X.TXT"}, "A"},
        {"real name, nothing announced", 0, "name.txt", 0, 0, 10, "Bad message code '76'", {"down/X.TXT"}, "A"},
    };
    for (const Case& c : cases) {
        Peer peer(c.announced);
        peer.SendNamed(c.path, c.flags, c.offset, c.total);
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(c.message)) << c.what;
        EXPECT_EQ(peer.NewEntries(), c.entries) << c.what;
        EXPECT_EQ(peer.Answers(), c.answer) << c.what;
    }
}

// The permission bits come without setuid, setgid and sticky, within the
// umask, and the owner may always read and write the file.
TEST(HostilePeer, ARealNameBringsOnlyHarmlessPermissionBits) {
    const mode_t mask = ::umask(022);
    for (const auto& [sent, kept] : {std::pair{07777u, 0755u}, {0000u, 0600u}, {04711u, 0711u}}) {
        Peer peer;
        NamesFrame frame;
        frame.fileNumber = 1;
        frame.path = "tool";
        frame.size = kContent.size();
        frame.mode = sent;
        frame.mtime = 1234567891;
        peer.Send(Frame('L', EncodeNamesFrame(frame)));
        peer.SendFile("TOOL");
        struct stat st {};
        ASSERT_EQ(::stat((peer.h.downDir() + "/tool").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, kept) << std::oct << sent;
        EXPECT_EQ(st.st_mtim.tv_sec, 1234567891);
    }
    ::umask(mask);
}

// A names frame that fails its CRC or whose layout is unknown is reported.
// One whose layout is unknown shows that the remote sends names frames: its
// file is asked for again, as when the frame is lost. A damaged one may
// have been any frame (the CRC of a remote without the extension does not
// cover the code): its file comes under its DOS name.
TEST(HostilePeer, ADamagedOrUnknownNamesFrameIsReported) {
    NamesFrame frame;
    frame.fileNumber = 1;
    frame.path = "Real name.txt";
    Bytes damaged = Frame('L', EncodeNamesFrame(frame));
    damaged[8] ^= 0x01;   // a byte of the payload
    Bytes unknown = EncodeNamesFrame(frame);
    unknown[0] = 2;
    struct Case {
        Bytes bytes;
        std::string message;
        std::string then;
        std::string answer;
    };
    const Case cases[] = {
        {damaged, "Bad names frame CRC", "The real name of X.TXT did not come: receiving it under that name", "A"},
        {Frame('L', unknown), "Names frame not understood (version 2, 46 bytes)",
         "The real name of X.TXT did not come: asking for it again", "P"},
    };
    for (const Case& c : cases) {
        Peer peer;
        peer.Send(c.bytes);
        peer.SendFile("X.TXT");
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(c.message));
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(c.then));
        EXPECT_EQ(peer.Answers(), c.answer);
        EXPECT_EQ(peer.h.Received("X.TXT").has_value(), c.answer == "A");
    }
}

// Not hostile, but told in the same frames: a file started over (after a
// RESTART) arrives again under a new file number, while the part of it that
// came the first time is kept. That part is this transfer's own and is no
// reason to refuse the file.
TEST(HostilePeer, AFileStartedOverIsTakenOverItsOwnKeptPart) {
    Peer peer;
    peer.h.module.options().KeepAborted = 1;
    Bytes content(3000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // A 'D' packet of block n of `bytes` in the given file, substituted as
    // a sender does with the fixed table.
    auto data = [](uint8_t file, uint16_t n, const Bytes& bytes) {
        size_t from = (n - 1) * 1024u;
        size_t length = std::min<size_t>(1024, bytes.size() - from);
        Bytes payload(kDataAtBytes + length);
        payload[kDataAtFileNumber] = file;
        WriteWord(payload.data(), kDataAtBlockNumber, n);
        std::copy(kFixedTable.begin(), kFixedTable.end(), payload.begin() + kDataAtTable);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), length, payload.begin() + kDataAtBytes);
        ApplySubstitution(std::span<uint8_t>(payload.data() + kDataAtBytes, length), kFixedTable);
        return Frame('D', payload);
    };
    Bytes header = Header("AGAIN.BIN", static_cast<uint32_t>(content.size()));
    peer.Send(Frame('O', header));
    peer.Send(data(1, 1, content));
    peer.Send(Frame('C'));
    EXPECT_THAT(peer.h.errorLog(), HasSubstr("AGAIN.BIN was incomplete!"));
    // Another file may come between the two passes.
    Bytes other = Header("OTHER.BIN", static_cast<uint32_t>(kContent.size()));
    other[kHeaderFileNumber] = 2;
    peer.Send(Frame('O', other));
    peer.Send(data(2, 1, kContent));
    peer.Send(Frame('C'));
    header[kHeaderFileNumber] = 3;
    peer.Send(Frame('O', header));
    for (uint16_t n = 1; n <= 3; ++n) peer.Send(data(3, n, content));
    peer.Send(Frame('C'));
    EXPECT_THAT(peer.Answers(), ::testing::Not(HasSubstr("K")));
    EXPECT_EQ(peer.h.Received("AGAIN.BIN"), content);
    EXPECT_EQ(peer.h.module.driver.FilesReceived, 2);
}

TEST(HostilePeer, ALinkInTheDownloadDirectoryLeadsNowhere) {
    // Links placed in the download directory (by another user of a shared
    // directory, say) under names a remote may send: neither the file a
    // link points to nor the target of a dangling one may receive data.
    for (bool overwrite : {false, true}) {
        Peer peer;
        peer.h.module.options().AllowOverwrite = overwrite;
        std::filesystem::path outside = std::filesystem::path(peer.h.dir.path()) / "outside";
        std::filesystem::create_directory(outside);
        WriteFile(outside / "kept.txt", "mine");
        std::filesystem::path down = std::filesystem::path(peer.h.dir.path()) / "down";
        std::filesystem::create_symlink(outside / "kept.txt", down / "KEPT.TXT");
        std::filesystem::create_symlink(outside / "new.txt", down / "NEW.TXT");

        peer.SendFile("KEPT.TXT");
        peer.SendFile("NEW.TXT");
        EXPECT_EQ(ReadFile(outside / "kept.txt"), "mine") << overwrite;
        EXPECT_FALSE(std::filesystem::exists(outside / "new.txt")) << overwrite;
        EXPECT_THAT(peer.Answers(), ::testing::Not(HasSubstr("A"))) << overwrite;
        // The refusal names what would let the file in; AllowOverwrite
        // would not.
        for (const char* name : {"KEPT.TXT", "NEW.TXT"}) {
            EXPECT_THAT(peer.h.errorLog(), HasSubstr("Not receiving '" + (down / name).string() +
                                                     "': a symbolic link of that name is there; only a file is "
                                                     "ever replaced (rename or remove it to let the file in)"))
                << overwrite;
        }
        EXPECT_THAT(peer.h.errorLog(), Not(HasSubstr("AllowOverwrite=1 allows it"))) << overwrite;
    }
}

// Another user of a shared download directory places a file of the very
// name in the moment between the module's look and its creating the file:
// the remote's data must not go into that file, which its owner could read.
std::string g_plantIn;
std::string g_planted;
void PlantFile(const char* step, const std::string& name) {
    if (std::string(step) != "create") return;
    g_planted = g_plantIn + "/" + name;
    WriteFile(g_planted, "planted");
}

TEST(HostilePeer, ANamePlantedBetweenTheLookAndTheCreationIsNeverWrittenInto) {
    for (bool overwrite : {false, true}) {
        Peer peer;
        peer.h.module.options().AllowOverwrite = overwrite;
        g_planted.clear();
        g_plantIn = peer.h.downDir();
        plat::SetBeforeStepAtHook(PlantFile);
        peer.SendFile("RACE.TXT");
        plat::SetBeforeStepAtHook(nullptr);
        ASSERT_EQ(g_planted, peer.h.dir / "down/RACE.TXT") << overwrite;
        EXPECT_EQ(ReadFile(g_planted), "planted") << overwrite;
        EXPECT_EQ(peer.Answers(), "K") << overwrite;
        EXPECT_THAT(peer.h.errorLog(), HasSubstr("Can't open receive file")) << overwrite;
    }
}

TEST(HostilePeer, DamagedTruncatedAndOversizedFramesAreReportedAndLeaveNoFile) {
    Bytes header = Header("FILE.TXT", 10);
    Bytes damaged = Frame('O', header);
    damaged[8] ^= 0x01;
    Bytes truncatedPayload(header.begin(), header.begin() + 20);
    Bytes oversizedPayload = header;
    oversizedPayload.resize(300, 'x');
    Bytes cutOff = Frame('O', header);
    cutOff.resize(cutOff.size() / 2);   // the rest of the frame never comes
    Bytes endless(kRxBufferSize + 100, 'a');
    endless[0] = kStx;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
        std::string answers;
    };
    const Case cases[] = {
        {"damaged HEADER", damaged, "Bad file header CRC\r\n", "P"},
        {"oversized HEADER", Frame('O', oversizedPayload), "Bad file header CRC\r\n", "P"},
        // Whole frames of another length are other messages whose code was
        // hit: nothing is started over.
        {"truncated HEADER", Frame('O', truncatedPayload), "Bad file header length (20)\r\n", ""},
        {"NAK whose code was hit", Frame('O', Bytes{1, 5, 0}), "Bad file header length (3)\r\n", ""},
        {"HEADER cut off", cutOff, "", ""},
        {"frame without an end", endless, "RxBuf Overflow!", ""},
        {"size and block count disagree", Frame('O', [&] {
             Bytes p = header;
             WriteWord(p.data(), kHeaderBlocks, 60000);
             return p;
         }()),
         "Bad file header: 10 bytes in 60000 blocks of 1024\r\n", "K"},
        {"block size 0", Frame('O', Header("FILE.TXT", 10, 0)), "Bad file header: 10 bytes in 1 blocks of 0\r\n", "K"},
        {"block size over 4096", Frame('O', Header("FILE.TXT", 10, 8192)),
         "Bad file header: 10 bytes in 1 blocks of 8192\r\n", "K"},
    };
    for (const Case& c : cases) {
        Peer peer;
        peer.Send(c.bytes);
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(c.message)) << c.what;
        EXPECT_EQ(peer.Answers(), c.answers) << c.what;
        EXPECT_THAT(peer.NewEntries(), IsEmpty()) << c.what;
        // The module is still listening: once whatever frame is open has
        // ended, the next file arrives whole.
        peer.Send({kEsc});
        peer.SendFile("NEXT.TXT");
        EXPECT_EQ(peer.h.Received("NEXT.TXT"), kContent) << c.what;
    }
}

TEST(HostilePeer, GarbageInAnySplitsNeitherCrashesNorWritesAnything) {
    std::mt19937 random(7);
    Bytes garbage(50000);
    for (uint8_t& byte : garbage) {
        // Plenty of frame bytes among the noise, few CANs (four in a row
        // would be a cancel, which is not what this is about).
        uint32_t pick = random() % 16;
        byte = pick == 0 ? kStx : pick == 1 ? kEsc : pick == 2 ? 'O' : static_cast<uint8_t>(random() % 256);
        if (byte == kCan) byte = 'c';
    }
    Peer peer;
    for (size_t at = 0; at < garbage.size();) {
        size_t n = std::min<size_t>(1 + random() % 300, garbage.size() - at);
        peer.Send(Bytes(garbage.begin() + static_cast<long>(at), garbage.begin() + static_cast<long>(at + n)));
        at += n;
    }
    EXPECT_THAT(peer.NewEntries(), IsEmpty());
    // So many damaged frames in a row end the transfer, as they should.
    EXPECT_EQ(peer.h.exitCode(), exit_code::kRepeatedErrors);
    peer.Send({kEsc});   // whatever frame the garbage left open ends here
    peer.SendFile("AFTER.TXT");
    EXPECT_EQ(peer.h.Received("AFTER.TXT"), kContent);
}

// A remote that speaks the extension: it announces every capability in a
// READY past its hello, then sends names frames and HEADERs as it likes.
class ExtensionPeer : public Peer {
public:
    ExtensionPeer() {
        Bytes ready = ReadyPayload(ReadyFields{});
        PutExtensionWord(ready, capability::kNames | capability::kSegments | capability::kTrees);
        Send(Frame('R', ready));
        Answers();
    }
    // A names frame and its HEADER: `data` is what the HEADER describes
    // (the segment's bytes for a segment); blocks `from` to `to` of it are
    // sent (to 0: all), then CLOSE unless `close` is false.
    void SendEntry(const std::string& path, const std::string& dosName, const std::string& data, uint8_t flags = 0,
                   uint64_t total = UINT64_MAX, uint64_t offset = 0, uint16_t blockSize = 1024, uint16_t to = 0,
                   uint32_t mode = 0644, int64_t mtime = 1700000000) {
        ++number_;
        NamesFrame frame;
        frame.fileNumber = number_;
        frame.flags = flags;
        frame.size = total == UINT64_MAX ? data.size() : total;
        frame.segmentOffset = offset;
        frame.path = path;
        frame.mode = mode;
        frame.mtime = mtime;
        Send(Frame('L', EncodeNamesFrame(frame)));
        Bytes header = Header(dosName, static_cast<uint32_t>(data.size()), blockSize);
        header[kHeaderFileNumber] = number_;
        if (data.empty()) WriteWord(header.data(), kHeaderBlocks, 0);
        Send(Frame('O', header));
        if (claimFirstBlockDiffers) {
            // Crash recovery: the CRC of block 1, which no copy here has.
            Send(Frame('V', Bytes{1, 0, 1, 0, 0, 0, 0, 0}));
        }
        const auto blocks = static_cast<uint16_t>(BlockCountFor(static_cast<uint32_t>(data.size()), blockSize));
        Bytes stream;
        for (uint32_t n = 1; n <= (to == 0 ? blocks : to); ++n) {
            const size_t at = static_cast<size_t>(n - 1) * blockSize;
            // As a sender puts it on the line: the bytes the fixed table
            // stands for, swapped.
            Bytes payload = {number_, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            payload.insert(payload.end(), kFixedTable.begin(), kFixedTable.end());
            payload.insert(payload.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + blockSize)));
            ApplySubstitution(std::span<uint8_t>(payload).subspan(kDataAtBytes), kFixedTable);
            Bytes frameBytes = Frame('D', payload);
            stream.insert(stream.end(), frameBytes.begin(), frameBytes.end());
            // In pieces the receive buffer holds.
            if (stream.size() > 4000) {
                Send(stream);
                stream.clear();
            }
        }
        Send(stream);
        Send(Frame('C'));
    }

    // A VERIFY of block 1 goes between the HEADER and the blocks.
    bool claimFirstBlockDiffers = false;

private:
    uint8_t number_ = 0;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A directory entry gives its mode only to a directory this transfer made,
// and only once the entries are in (one sent as 0000 before what goes
// inside it locks nothing out), always with the owner's rights; a directory
// or an empty file that was here keeps its own mode and time.
TEST(HostileTrees, ModesChangeOnlyWhatThisTransferMade) {
    const mode_t mask = ::umask(022);
    ExtensionPeer peer;
    const std::string down = peer.h.downDir();
    std::filesystem::create_directory(down + "/Documents");
    ::chmod((down + "/Documents").c_str(), 0700);
    std::filesystem::create_directory(down + "/Private");
    ::chmod((down + "/Private").c_str(), 0755);
    WriteFile(down + "/empty.txt", "");
    ::chmod((down + "/empty.txt").c_str(), 0600);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (down + "/empty.txt").c_str(), old, 0);

    const uint8_t directory = kNamesFlagDirectory | kNamesFlagRelativePath;
    peer.SendEntry("Documents", "DOCUMENT", "", directory, UINT64_MAX, 0, 1024, 0, 0777);
    peer.SendEntry("Private", "PRIVATE", "", directory, UINT64_MAX, 0, 1024, 0, 0000);
    peer.SendEntry("locked", "LOCKED", "", directory, UINT64_MAX, 0, 1024, 0, 0000);
    peer.SendEntry("locked/in.txt", "IN.TXT", "inside", kNamesFlagRelativePath);
    peer.SendEntry("group", "GROUP", "", directory, UINT64_MAX, 0, 1024, 0, 02775);
    peer.h.module.options().AllowOverwrite = 0;
    peer.SendEntry("empty.txt", "EMPTY.TXT", "", 0, UINT64_MAX, 0, 1024, 0, 0777, 1700000000);
    EndReception(peer.h.module);

    EXPECT_EQ(ModeOf(down + "/Documents"), 0700u);
    EXPECT_EQ(ModeOf(down + "/Private"), 0755u);
    EXPECT_EQ(ReadFile(down + "/locked/in.txt"), "inside");
    EXPECT_EQ(ModeOf(down + "/locked"), 0700u);
    EXPECT_EQ(ModeOf(down + "/group"), 0755u);
    EXPECT_EQ(ModeOf(down + "/empty.txt"), 0600u);
    struct stat st {};
    ASSERT_EQ(::stat((down + "/empty.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ::umask(mask);
}

// A file in segments is whole or is not reported. The segments are
// 65535 blocks of 16 bytes, so a full one is about a megabyte.
TEST(HostileTrees, ASegmentedFileIsWholeOrIsNotReported) {
    constexpr uint16_t kBlock = 16;
    constexpr size_t kSegment = 65535 * kBlock;
    std::string data(kSegment + 100, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string first = data.substr(0, kSegment);
    const std::string second = data.substr(kSegment);

    {
        SCOPED_TRACE("a later segment cut short, then sent again, continues the chain");
        ExtensionPeer peer;
        peer.SendEntry("big.bin", "BIG.BIN", first, 0, data.size(), 0, kBlock);
        peer.SendEntry("big.bin", "BIG.BIN", second, 0, data.size(), kSegment, kBlock, 3);
        peer.SendEntry("big.bin", "BIG.BIN", second, 0, data.size(), kSegment, kBlock);
        EndReception(peer.h.module);
        EXPECT_TRUE(ReadFile(peer.h.downDir() + "/big.bin") == data);
        EXPECT_EQ(peer.h.module.driver.FilesReceived, 1);   // one file, in two segments
    }
    {
        SCOPED_TRACE("a chain cut short by another file is not whole");
        ExtensionPeer peer;
        peer.SendEntry("big.bin", "BIG.BIN", first, 0, data.size(), 0, kBlock);
        peer.SendEntry("other.txt", "OTHER.TXT", "other");
        EndReception(peer.h.module);
        EXPECT_FALSE(std::filesystem::exists(peer.h.downDir() + "/big.bin"));
        EXPECT_THAT(peer.h.errorLog(), HasSubstr("big.bin was incomplete! Its segments stopped at byte 1048560"));
        EXPECT_EQ(peer.h.module.driver.FilesReceived, 1);
    }
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t total;
        const char* why;
    };
    const Case cases[] = {
        {"a total above the HEADER's size", "0123456789", 20, "a segment before the last that is not full"},
        {"a total below it", "0123456789", 5, "a segment that reaches past the file's size"},
        {"a first segment that is not full", std::string(100 * kBlock, 'x'), kSegment + 10,
         "a segment before the last that is not full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtensionPeer peer;
        peer.SendEntry("seg.bin", "SEG.BIN", c.bytes, 0, c.total, 0, kBlock);
        EndReception(peer.h.module);
        EXPECT_THAT(peer.h.errorLog(), HasSubstr(std::string("Not receiving 'seg.bin': ") + c.why));
        EXPECT_THAT(peer.NewEntries(), IsEmpty());
        EXPECT_EQ(peer.h.module.driver.FilesReceived, 0);
    }
}

// A file received beside a case variant under a numbered name and cut
// short is resumed there by a later run with crash recovery, not received
// anew under the next number.
TEST(HostileTrees, APartKeptUnderANumberedNameIsResumed) {
    Peer peer;
    Settings& s = peer.h.module.options();
    s.CrashRecovery = 1;
    s.AllowOverwrite = 1;
    s.KeepAborted = 1;
    const std::string down = peer.h.downDir();
    WriteFile(down + "/Makefile", "the user's own");
    WriteFile(down + "/MAKEFI~1", "hello");
    peer.Send(Frame('O', Header("MAKEFILE", static_cast<uint32_t>(kContent.size()))));
    EXPECT_THAT(peer.h.errorLog(), HasSubstr("receiving MAKEFILE as MAKEFI~1"));
    bool recoveryRuns = false;
    for (const DecodedFrame& frame : DecodeFrames(peer.h.host.fromModule)) {
        const bool ready = frame.code == message::kReadyNoFiles || frame.code == message::kReadyWithFiles;
        if (ready) recoveryRuns = (frame.payload[kReadyOptionFlags] & kOptRecoveryRuns) != 0;
    }
    EXPECT_TRUE(recoveryRuns);
    EXPECT_FALSE(std::filesystem::exists(down + "/MAKEFI~2"));
    EXPECT_EQ(ReadFile(down + "/Makefile"), "the user's own");
}

// Inside a tree too, a file whose name differs only in case is another
// file: it stays, and the incoming one takes a numbered name beside it.
TEST(HostileTrees, ACaseVariantInATreeIsAnotherFile) {
    ExtensionPeer peer;
    const std::string down = peer.h.downDir();
    std::filesystem::create_directory(down + "/proj");
    WriteFile(down + "/proj/Makefile", "the user's own");
    peer.h.module.options().AllowOverwrite = 1;
    peer.SendEntry("proj/MAKEFILE", "MAKEFILE", "the remote's", kNamesFlagRelativePath);
    EXPECT_EQ(ReadFile(down + "/proj/Makefile"), "the user's own");
    EXPECT_EQ(ReadFile(down + "/proj/MAKEFI~1"), "the remote's");
}

// A remote that starts file after file and cuts each short cannot grow the
// record of the parts kept without end.
TEST(HostileTrees, TheRecordOfPartsKeptStaysBounded) {
    Peer peer;
    peer.h.module.options().KeepAborted = 1;
    for (int i = 0; i < 600; ++i) {
        Bytes header = Header("F" + std::to_string(i), 2048);
        header[kHeaderFileNumber] = static_cast<uint8_t>(i + 1);
        peer.Send(Frame('O', header));
        Bytes block = DataBlock(1, Bytes(1024, 'x'));
        block[0] = static_cast<uint8_t>(i + 1);
        peer.Send(Frame('D', block));
        peer.Send(Frame('C'));
    }
    EXPECT_LE(peer.h.module.receive.keptIncomplete.size(), 256u);
}

// Between the walk to a file's directory and each later step on the file,
// a local user swaps a directory on the way (or the download directory
// itself) for a link to one of theirs: the step still acts on the
// directory walked, and nothing outside is written, renamed or removed.
std::string g_swapFrom;
std::string g_swapTo;
std::string g_swapAt;
void SwapForLink(const char* step, const std::string&) {
    if (g_swapAt != step || g_swapFrom.empty()) return;
    std::filesystem::rename(g_swapFrom, g_swapFrom + ".moved");
    std::filesystem::create_directory_symlink(g_swapTo, g_swapFrom);
    g_swapFrom.clear();
}

// A directory this transfer made, swapped for a link before its mode is
// given at the end: the mode goes nowhere, and the directory outside keeps
// its own.
TEST(HostileTrees, ADirectorySwappedBeforeItsModeKeepsTheModeOutside) {
    const mode_t mask = ::umask(022);
    ExtensionPeer peer;
    const std::string down = peer.h.downDir();
    const std::string outside = peer.h.dir.path() + "/outside";
    std::filesystem::create_directories(outside);
    ::chmod(outside.c_str(), 0700);
    const uint8_t directory = kNamesFlagDirectory | kNamesFlagRelativePath;
    peer.SendEntry("made", "MADE", "", directory, UINT64_MAX, 0, 1024, 0, 0777);
    peer.SendEntry("made/in.txt", "IN.TXT", "inside", kNamesFlagRelativePath);
    std::filesystem::rename(down + "/made", down + "/made.moved");
    std::filesystem::create_directory_symlink(outside, down + "/made");
    EndReception(peer.h.module);
    EXPECT_EQ(ModeOf(outside), 0700u);
    EXPECT_EQ(ReadFile(down + "/made.moved/in.txt"), "inside");
    ::umask(mask);
}

TEST(HostileTrees, ASwappedDirectoryNeverLeadsAStepOutside) {
    struct Case {
        const char* step;
        std::string path;        // as the names frame has it
        std::string swapped;     // the directory swapped, below the module's own directory
        bool here;               // a file of the remote's name is there already
        bool cutShort;           // the remote sends one block of two, then CLOSE
    };
    const Case cases[] = {
        {"create", "f.txt", "down", false, false},
        {"open", "f.txt", "down", true, false},
        {"remove", "f.txt", "down", false, true},
        {"remove", "sub/f.txt", "down/sub", false, true},
        {"open", "sub/f.txt", "down/sub", true, false},
        // Crash recovery finds another file under the name: kept aside.
        {"rename", "f.txt", "down", true, false},
    };
    const std::string content(1500, 'r');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + c.path);
        ExtensionPeer peer;
        peer.h.module.options().AllowOverwrite = 1;
        peer.h.module.options().KeepAborted = 0;
        peer.h.module.options().CrashRecovery = std::string(c.step) == "rename";
        peer.claimFirstBlockDiffers = peer.h.module.options().CrashRecovery != 0;
        const std::string outside = peer.h.dir.path() + "/outside";
        std::filesystem::create_directories(outside);
        WriteFile(outside + "/f.txt", "the user's own");
        const std::string swapped = peer.h.dir.path() + "/" + c.swapped;
        std::filesystem::create_directories(swapped);
        if (c.here) WriteFile(swapped + "/f.txt", "old");
        g_swapFrom = swapped;
        g_swapTo = outside;
        g_swapAt = c.step;
        plat::SetBeforeStepAtHook(SwapForLink);
        const bool tree = c.path.find('/') != std::string::npos;
        if (c.cutShort) {
            peer.SendEntry(c.path, "F.TXT", content, tree ? kNamesFlagRelativePath : 0, UINT64_MAX, 0, 1024, 1);
            // A remote that resizes its blocks may go on with the file
            // under its next HEADER: what is here goes when the batch ends.
            EndReception(peer.h.module);
        } else {
            peer.SendEntry(c.path, "F.TXT", content, tree ? kNamesFlagRelativePath : 0);
        }
        plat::SetBeforeStepAtHook(nullptr);
        EXPECT_TRUE(g_swapFrom.empty()) << "the step was never taken";
        EXPECT_EQ(ReadFile(outside + "/f.txt"), "the user's own");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
        const std::string walked = swapped + ".moved/f.txt";
        if (c.cutShort) EXPECT_FALSE(std::filesystem::exists(walked));
        else EXPECT_EQ(ReadFile(walked), content);
        if (peer.claimFirstBlockDiffers) {
            EXPECT_EQ(ReadFile(swapped + ".moved/F~1.TXT"), "old");
        }
    }
}

// A file whose chain of segments stops short is not reported
// received anywhere: no transfer-log line for it is left saying 'H'
// without a later line saying otherwise (programs read that log).
TEST(HostileTrees, AChainCutShortLeavesNoReceivedLineInTheTransferLog) {
    constexpr uint16_t kBlock = 16;
    constexpr size_t kSegment = 65535 * kBlock;
    std::string data(kSegment + 100, 'q');
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep ? "kept with KeepAborted" : "removed");
        ExtensionPeer peer;
        peer.h.module.options().KeepAborted = keep;
        peer.SendEntry("big.bin", "BIG.BIN", data.substr(0, kSegment), 0, data.size(), 0, kBlock);
        peer.SendEntry("other.txt", "OTHER.TXT", "other");
        EndReception(peer.h.module);
        EXPECT_EQ(peer.h.module.driver.FilesReceived, 1);
        // The last line that names big.bin must not say it was received.
        std::string last;
        std::istringstream lines(peer.transferLog());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("big.bin") != std::string::npos) last = line;
        }
        EXPECT_FALSE(!last.empty() && last[0] == 'H') << peer.transferLog();
    }
}

// A later segment that follows no chain, or not this chain, is
// refused and leaves the user's file, and a chain in progress, untouched.
TEST(HostileTrees, ASegmentThatFollowsNoneTouchesNothing) {
    constexpr uint16_t kBlock = 16;
    constexpr size_t kSegment = 65535 * kBlock;
    std::string data(2 * kSegment + 50, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 13 + i / 97) & 0xFF);
    ExtensionPeer peer;
    peer.h.module.options().AllowOverwrite = 1;
    const std::string down = peer.h.downDir();
    WriteFile(down + "/victim.txt", "the user's own");
    peer.SendEntry("victim.txt", "VICTIM.TXT", std::string(100, 'z'), 0, kSegment + 100, kSegment, kBlock);
    EXPECT_EQ(ReadFile(down + "/victim.txt"), "the user's own");
    peer.SendEntry("big.bin", "BIG.BIN", data.substr(0, kSegment), 0, data.size(), 0, kBlock);
    // Skips ahead over the second segment; then one of another total size.
    peer.SendEntry("big.bin", "BIG.BIN", data.substr(2 * kSegment), 0, data.size(), 2 * kSegment, kBlock);
    peer.SendEntry("big.bin", "BIG.BIN", data.substr(kSegment, kSegment), 0, data.size() + 1, kSegment, kBlock);
    peer.SendEntry("big.bin", "BIG.BIN", data.substr(kSegment, kSegment), 0, data.size(), kSegment, kBlock);
    peer.SendEntry("big.bin", "BIG.BIN", data.substr(2 * kSegment), 0, data.size(), 2 * kSegment, kBlock);
    EndReception(peer.h.module);
    EXPECT_TRUE(ReadFile(down + "/big.bin") == data);
    EXPECT_EQ(peer.h.module.driver.FilesReceived, 1);
}

// Crash recovery that finds the copy here identical writes nothing,
// so the copy keeps its own mode and time.
TEST(HostileTrees, AFileFoundIdenticalKeepsItsModeAndTime) {
    const mode_t mask = ::umask(022);
    ExtensionPeer peer;
    peer.h.module.options().AllowOverwrite = 1;
    peer.h.module.options().CrashRecovery = 1;
    const std::string down = peer.h.downDir();
    const std::string content(1024, 'k');
    WriteFile(down + "/same.bin", content);
    ::chmod((down + "/same.bin").c_str(), 0600);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (down + "/same.bin").c_str(), old, 0);
    NamesFrame frame;
    frame.fileNumber = 1;
    frame.size = content.size();
    frame.path = "same.bin";
    frame.mode = 0666;
    frame.mtime = 1700000000;
    peer.Send(Frame('L', EncodeNamesFrame(frame)));
    peer.Send(Frame('O', Header("SAME.BIN", 1024)));
    Bytes verify = {1, 0, 1, 0, 0, 0, 0, 0};
    WriteLong(verify.data(), 4, Crc32(reinterpret_cast<const uint8_t*>(content.data()), 1024));
    peer.Send(Frame('V', verify));
    peer.Send(Frame('C'));
    EndReception(peer.h.module);
    EXPECT_THAT(peer.h.errorLog(), HasSubstr("Files are identical!"));
    EXPECT_EQ(ModeOf(down + "/same.bin"), 0600u);
    struct stat st {};
    ASSERT_EQ(::stat((down + "/same.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ::umask(mask);
}

// The download directory swapped for a link between the walk and
// the look for the file (case variant, "is it here"): the look is made in
// the directory walked, so a file of that name outside decides nothing,
// and mode and time go to the file walked, not to the one outside.
TEST(HostileTrees, TheLookForTheFileIsMadeInTheDirectoryWalked) {
    ExtensionPeer peer;
    peer.h.module.options().AllowOverwrite = 0;
    const std::string outside = peer.h.dir.path() + "/outside";
    std::filesystem::create_directories(outside);
    WriteFile(outside + "/f.txt", "the user's own");
    ::chmod((outside + "/f.txt").c_str(), 0600);
    const std::string down = peer.h.dir.path() + "/down";
    g_swapFrom = down;
    g_swapTo = outside;
    g_swapAt = "look";
    plat::SetBeforeStepAtHook(SwapForLink);
    peer.SendEntry("f.txt", "F.TXT", "remote", 0, UINT64_MAX, 0, 1024, 0, 0640, 1700000000);
    plat::SetBeforeStepAtHook(nullptr);
    EXPECT_TRUE(g_swapFrom.empty()) << "the step was never taken";
    EXPECT_EQ(ReadFile(outside + "/f.txt"), "the user's own");
    EXPECT_EQ(ModeOf(outside + "/f.txt"), 0600u);
    EXPECT_EQ(ReadFile(down + ".moved/f.txt"), "remote") << peer.h.errorLog();
}

// The line starts to echo while this side only receives (a file is
// coming in). It hears nothing but its own answers (the ACK and SEEK of each
// receive time-out). It must end as for a remote that is gone, not wait on.
TEST(HostilePeer, AReceiverThatHearsOnlyItsOwnAnswersEnds) {
    Peer peer;
    Bytes header = Header("BIG.BIN", 3 * 1024);
    peer.Send(Frame('O', header));
    peer.Send(Frame('D', DataBlock(1, Bytes(1024, 'x'))));
    peer.Answers();
    ModuleHarness& h = peer.h;
    int second = 0;
    for (; second < 60 * 60 && h.module.driver.ExitCode == 0; ++second) {
        h.clock.Advance(1000);
        Bytes echoed = h.host.fromModule;   // everything it sent comes back
        h.host.fromModule.clear();
        peer.Send(echoed);
    }
    EXPECT_NE(h.module.driver.ExitCode, 0) << "still waiting after " << second << " s\n" << h.errorLog();
    EXPECT_LT(second, 15 * 60) << h.errorLog();
}

// The DOS name of a HEADER (a remote without the names frame) is a
// single name from the remote too; a reordering mark makes it read as
// another ("a" U+202E "exe.txt" reads "atxt.exe").
TEST(HostilePeer, ADosNameWithAReorderingMarkIsNotTakenAsIs) {
    const std::string name = "a\xe2\x80\xae" "exe.txt";
    Peer peer;
    peer.SendFile(name);
    EXPECT_FALSE(std::filesystem::exists(peer.h.downDir() + "/" + name)) << peer.h.errorLog();
    EXPECT_THAT(peer.transferLog(), ::testing::Not(HasSubstr(name)));
}

}  // namespace
}  // namespace zv::test
