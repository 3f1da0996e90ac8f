// The record window: its size, what it reads and writes, when it touches
// the disk, and that unbuffered access gives the same results.

#include "files/buffered_file.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "support/module_harness.h"

namespace zv::test {
namespace {

std::string Record(char fill, size_t size) { return std::string(size, fill); }

std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Holds one file record that a test may open and close several times, and the module whose options
// and driver state the opening works with.
class BufferedFileTest : public ::testing::Test {
protected:
    void Open(const std::string& name, uint16_t wanted, uint16_t recordSize, int16_t mode = kOpenForReceiving) {
        BfOpen(h.module, file, h.dir / name, wanted, recordSize, mode);
    }
    std::string ReadRecord() {
        // Filled with 0xEE so that bytes the read does not touch can be told from zeros it wrote.
        // The size comes from the record, so the file must have been opened before.
        std::vector<uint8_t> data(file.recordSize, 0xEE);
        BfReadRecord(file, data.data());
        return Bytes(data.data(), data.size());
    }
    // Only a pointer is passed on, so the string must hold at least one full record of the size
    // given to Open.
    void WriteRecord(const std::string& data) {
        BfWriteRecord(file, reinterpret_cast<const uint8_t*>(data.data()));
    }
    // To be called before Open, because it is at opening that the setting decides whether the
    // record gets a window.
    void SetBuffering(bool on) { h.module.options().FileBuffering = on ? 1 : 0; }

    ModuleHarness h;
    BufferedFile file;
};

TEST_F(BufferedFileTest, TheWindowHoldsWholeRecordsOfTheWantedBytesUpToTheLimit) {
    struct Case {
        uint16_t wanted;
        uint16_t recordSize;
        uint16_t records;
    };
    WriteFile(h.dir / "data", std::string(3000, 'x'));
    // 10240 / 1024 gives 10 records, and 5120 has room for one whole record of 4096. 30000 is cut
    // to the limit of 20000, and 20000 / 3 gives 6666 records, a window of 19998 bytes.
    for (Case c : {Case{10240, 1024, 10}, Case{5120, 4096, 1}, Case{30000, 1, 20000}, Case{20000, 3, 6666}}) {
        SCOPED_TRACE(c.wanted);
        Open("data", c.wanted, c.recordSize);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.bufferRecords, c.records);
        EXPECT_EQ(file.bufferBytes, c.records * c.recordSize);
        EXPECT_NE(file.buffer, nullptr);
        // Only whole records count: 3000 bytes are 2 records of 1024 and none of 4096.
        EXPECT_EQ(file.fileRecords, 3000 / c.recordSize);
        BfClose(file);
    }
    // Each window above had room for a record, so none of the openings turned the option off.
    EXPECT_EQ(h.module.options().FileBuffering, 1);
}

// A count cut to its low 16 bits would end an unbuffered read of a large
// file's first segment early; past the origin, it is the segment's records.
TEST_F(BufferedFileTest, TheRecordCountOfAHugeFileStopsAt65535AndCountsFromTheOrigin) {
    WriteFile(h.dir / "huge", "");
    // 65541 one-byte records; the low 16 bits of that are 5, which the capped count of 65535
    // cannot be confused with.
    std::filesystem::resize_file(h.dir / "huge", 65536 + 5);
    Open("huge", 100, 1);
    EXPECT_EQ(file.fileRecords, 65535);
    BfClose(file);
    WriteFile(h.dir / "parts", "0123456789");
    // Past origin 4 there are 6 bytes, the records "456" and "789". Counted from the start of the
    // file there would be 3, and record 1 would be "345".
    BfOpen(h.module, file, h.dir / "parts", 0, 3, kOpenForReading, 4);
    EXPECT_EQ(file.fileRecords, 2);
    uint8_t record[3] = {};
    BfSeek(file, 1);
    BfReadRecord(file, record);
    EXPECT_EQ(std::string(record, record + 3), "789");
}

TEST_F(BufferedFileTest, ARecordLargerThanTheWindowTurnsBufferingOffForLaterFilesToo) {
    WriteFile(h.dir / "data", Record('a', 4096) + Record('b', 4096));
    // 1024 bytes cannot hold one record of 4096, so the window has 0 records and the module's
    // option goes to 0. The second opening would have room for ten records, yet gets no window
    // either.
    Open("data", 1024, 4096);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.bufferRecords, 0);
    EXPECT_EQ(file.buffer, nullptr);
    EXPECT_EQ(h.module.options().FileBuffering, 0);
    EXPECT_EQ(ReadRecord(), Record('a', 4096));
    BfClose(file);

    Open("data", 10240, 1024);
    EXPECT_EQ(file.bufferRecords, 0);
    EXPECT_EQ(file.buffer, nullptr);
}

TEST_F(BufferedFileTest, FailedOpensLeaveTheRecordClosedWithErrorSet) {
    WriteFile(h.dir / "data", "abc");
    struct Case {
        std::string path;
        uint16_t recordSize;
        plat::HFILE handle;
    };
    // The handle left behind depends on the failure: the error value for a missing file or a
    // device, 0 for a record size of zero.
    std::vector<Case> cases = {{h.dir / "missing", 16, plat::HFILE_ERROR},
                               {"/dev/null", 16, -1},
                               {h.dir / "data", 0, 0}};
    // The terminal device joins the cases only where it is accessible, so the test also runs
    // without one.
    if (access("/dev/tty", R_OK | W_OK) == 0) cases.push_back({"/dev/tty", 16, -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BfOpen(h.module, file, c.path, 1024, c.recordSize, kOpenForReceiving);
        EXPECT_EQ(file.handle, c.handle);
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(file.error);
        EXPECT_EQ(file.name, c.path);
        EXPECT_EQ(file.buffer, nullptr);
        // A closed record touches no descriptor: handle 0 is standard input.
        uint8_t byte = 'z';
        // Cleared first, so that the check below proves the read itself sets it again.
        file.error = false;
        BfReadRecord(file, &byte);
        EXPECT_TRUE(file.error);
        BfClose(file);
        EXPECT_EQ(file.handle, c.handle);
    }
}

TEST_F(BufferedFileTest, AShortLastRecordIsPaddedWithZerosWhenBufferedAndLeftAloneWhenNot) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text.push_back(static_cast<char>('a' + i % 26));
    WriteFile(h.dir / "data", text);
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered);
        SetBuffering(buffered);
        // A two-record window: the short record lands on bytes of an earlier one.
        Open("data", 2048, 1024, kOpenForSending);
        // 2500 bytes are two records of 1024 and 452 bytes more; the short record is not counted
        // here, though it can still be read.
        EXPECT_EQ(file.fileRecords, 2);
        EXPECT_EQ(ReadRecord(), text.substr(0, 1024));
        EXPECT_EQ(ReadRecord(), text.substr(1024, 1024));
        // 1024 - 452 = 572 bytes are missing. Buffered, they must be zeros and not remains of the
        // first record; unbuffered, the caller's 0xEE filling stays.
        std::string tail = buffered ? std::string(572, '\0') : Record('\xEE', 572);
        EXPECT_EQ(ReadRecord(), text.substr(2048) + tail);
        EXPECT_FALSE(file.error);
        // A partly filled record is no error; only this read, which finds nothing left, is.
        ReadRecord();
        EXPECT_TRUE(file.error);
        BfClose(file);
    }
}

TEST_F(BufferedFileTest, SeeksInsideTheWindowNeedNoDiskAccess) {
    WriteFile(h.dir / "data", Record('a', 16) + Record('b', 16) + Record('c', 16) + Record('d', 16));
    Open("data", 1024, 16, kOpenForSending);
    // The first window was read at open: what changes on disk afterwards is
    // seen only once the window moves on.
    WriteFile(h.dir / "data", Record('A', 16) + Record('B', 16) + Record('C', 16) + Record('D', 16) +
                                  Record('E', 16) + Record('F', 16));
    // Small letters can only come from the window read at opening, capitals only from the
    // rewritten file.
    EXPECT_EQ(ReadRecord(), Record('a', 16));
    EXPECT_EQ(ReadRecord(), Record('b', 16));
    EXPECT_EQ(ReadRecord(), Record('c', 16));
    BfSeek(file, 1);
    EXPECT_EQ(ReadRecord(), Record('b', 16));
    BfSeek(file, 0);
    EXPECT_EQ(ReadRecord(), Record('a', 16));
    // The record just past the window stays in it and reads on from the disk.
    BfSeek(file, 4);
    // The seek alone does not move the window; the read after it does, and makes record 4 the
    // first one held.
    EXPECT_EQ(file.baseRecord, 0);
    EXPECT_EQ(ReadRecord(), Record('E', 16));
    EXPECT_EQ(file.baseRecord, 4);
    // Back before the window: read from the disk again.
    BfSeek(file, 2);
    EXPECT_EQ(ReadRecord(), Record('C', 16));
}

// Record writes over a window of every kind must leave the same file.
TEST_F(BufferedFileTest, WritesLandOnDiskAsRecordsWhateverTheWindow) {
    struct Case {
        const char* label;
        bool buffered;
        uint16_t wanted;
    };
    // With records of 16 bytes the windows hold 64 records, 2 records and none. The five writes
    // fit into the first, while the second has to move on several times.
    for (Case c : {Case{"large window", true, 1024}, Case{"two-record window", true, 32},
                   Case{"unbuffered", false, 1024}}) {
        SCOPED_TRACE(c.label);
        SetBuffering(c.buffered);
        // Emptied for each case, so that the result of the previous one cannot pass for this
        // one's.
        WriteFile(h.dir / "out", "");
        Open("out", c.wanted, 16);
        ASSERT_TRUE(file.isOpen());
        for (char fill : {'a', 'b', 'c', 'd', 'e'}) WriteRecord(Record(fill, 16));
        BfSeek(file, 1);
        WriteRecord(Record('X', 16));
        // Overwrites the last record and then adds a sixth, so one run of writes goes past the old
        // end of the file.
        BfSeek(file, 4);
        WriteRecord(Record('Y', 16));
        WriteRecord(Record('f', 16));
        // Read back before closing: records written but possibly not yet on disk must already be
        // seen by reads.
        BfSeek(file, 0);
        EXPECT_EQ(ReadRecord(), Record('a', 16));
        EXPECT_EQ(ReadRecord(), Record('X', 16));
        BfSeek(file, 5);
        EXPECT_EQ(ReadRecord(), Record('f', 16));
        EXPECT_FALSE(file.error);
        BfClose(file);
        EXPECT_EQ(file.handle, 0);
        EXPECT_EQ(ReadFile(h.dir / "out"), Record('a', 16) + Record('X', 16) + Record('c', 16) + Record('d', 16) +
                                               Record('Y', 16) + Record('f', 16));
    }
}

TEST_F(BufferedFileTest, AFailingDiskWriteShowsInErrorWhenTheWindowIsFlushed) {
    WriteFile(h.dir / "locked", "old");
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered);
        SetBuffering(buffered);
        // Opened for sending, which makes the disk refuse the write. Buffered, the record first
        // lands in the window without an error, and the failure shows at the flush; unbuffered, it
        // shows at once.
        Open("locked", 1024, 16, kOpenForSending);
        WriteRecord(Record('x', 16));
        if (buffered) {
            EXPECT_FALSE(file.error);
            BfFlush(file);
        }
        EXPECT_TRUE(file.error);
        BfClose(file);
        EXPECT_EQ(ReadFile(h.dir / "locked"), "old");
    }
}

TEST_F(BufferedFileTest, FinishCutsTheFileAndStampsItOnlyWhenAsked) {
    // A DOS date packs the years since 1980, the month and the day, so 15 stands for 1995.
    const uint16_t date = (15 << 9) | (6 << 5) | 14;   // 14 June 1995
    // DOS times count seconds in steps of two: the 10 is 20 seconds.
    const uint16_t time = (13 << 11) | (45 << 5) | 10; // 13:45:20
    struct Case {
        int32_t length;
        bool stamp;
    };
    // Three records are 3072 bytes. A length of 5000 keeps 1928 old bytes after them, 2500 cuts
    // into the third record and leaves 452 bytes of it, and 0 empties the file.
    for (Case c : {Case{5000, true}, Case{0, false}, Case{2500, true}}) {
        SCOPED_TRACE(c.length);
        h.module.options().StampTime = c.stamp ? 1 : 0;
        WriteFile(h.dir / "in", std::string(8000, 'o'));
        Open("in", 10240, 1024);
        // The window is written over the old bytes before the cut.
        for (char fill : {'a', 'b', 'c'}) WriteRecord(Record(fill, 1024));
        BfFinish(h.module, file, c.length, time, date);
        EXPECT_EQ(file.handle, 0);
        EXPECT_EQ(file.buffer, nullptr);
        std::string expected = (Record('a', 1024) + Record('b', 1024) + Record('c', 1024) + std::string(5000, 'o'))
                                   .substr(0, static_cast<size_t>(c.length));
        EXPECT_EQ(ReadFile(h.dir / "in"), expected);

        plat::HFILE handle = plat::_lopen(h.dir / "in", plat::OF_READ);
        uint16_t gotDate = 0, gotTime = 0;
        ASSERT_TRUE(plat::GetFileDosTime(handle, gotDate, gotTime));
        plat::_lclose(handle);
        // Checked both ways: without the option the file must not carry the given stamp, since it
        // was written only just now.
        EXPECT_EQ(gotDate == date && gotTime == time, c.stamp);
    }
}

TEST_F(BufferedFileTest, LinesComeOutTheSameWhateverTheWindow) {
    struct Case {
        std::string text;
        uint16_t wanted;   // window bytes when buffered
        int16_t most;
        std::vector<std::string> lines;
    };
    // `most` splits long lines: ten letters with a limit of 4 come out as 4, 4 and 2. With an
    // 8-byte window the last text breaks off right after "q", so its line end has to come from the
    // next window.
    const Case cases[] = {
        {"abc\r\nde", 20000, 10, {"abc", "de"}},
        {"a\n\nb\n", 20000, 2, {"a", "", "b"}},
        {"abcdefghij\r\n", 20000, 4, {"abcd", "efgh", "ij"}},
        {"ab\x1a", 20000, 10, {"ab"}},
        {"\x1a", 20000, 10, {}},
        // A Ctrl-Z ends the text, also where the window holds a line's
        // worth after it.
        {"ab\x1a" "cd\nef\n", 20000, 2, {"ab"}},
        {"a\n\x1a" "bcdefgh\n", 20000, 4, {"a"}},
        // Carriage returns count for nothing: the window runs out before the
        // line is full and the rest comes from the next window.
        {"a\r\r\rb\nc\n", 4, 4, {"ab", "c"}},
        {"ab\nxyz\nq\n", 8, 4, {"ab", "xyz", "q"}},
    };
    for (const Case& c : cases) {
        WriteFile(h.dir / "text", c.text);
        for (bool buffered : {true, false}) {
            SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" buffered " << buffered);
            SetBuffering(buffered);
            // Records of one byte, so the window's size is the wanted number of bytes.
            Open("text", c.wanted, 1, kOpenForSending);
            // The loop below stops at ten lines, so a reader that never reports the end fails the
            // comparison and does not hang the test.
            std::vector<std::string> lines;
            std::string line;
            while (BfReadLine(file, line, c.most) == 0 && lines.size() < 10) lines.push_back(line);
            EXPECT_EQ(lines, c.lines);
            // The call that reports the end must also empty the line, not leave the previous one
            // in it.
            EXPECT_EQ(line, "");
            BfClose(file);
        }
    }
}

}  // namespace
}  // namespace zv::test
