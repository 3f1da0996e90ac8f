#include "files/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/module.h"
#include "platform/beneath.h"

namespace zv {

namespace {

constexpr int kLowModeBits = 0x0F;
// Our own mode bits say which file is meant, not how it is shared: they
// stay when the sharing bits are dropped.
constexpr int kKeptModeBits = kLowModeBits | plat::OF_NO_LINK | plat::OF_EXACT_NAME;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEndOfText = 26;

// Record positions are 16-bit record numbers times 16-bit record sizes past
// the origin: a segment of a large file lies beyond what 32 bits reach.
int64_t OffsetOf(const BufferedFile& file, uint16_t record) {
    return file.origin + static_cast<int64_t>(static_cast<uint32_t>(record) * file.recordSize);
}

void SeekToRecord(BufferedFile& file, uint16_t record) { plat::SeekFromStart(file.handle, OffsetOf(file, record)); }

// Closes the handle and drops the window; the record then reads as not open.
void Release(BufferedFile& file) {
    plat::_lclose(file.handle);
    file.handle = 0;
    file.buffer.reset();
    // A record used after closing must not index a window that is gone.
    file.bufferRecords = 0;
    file.bufferBytes = 0;
}

uint8_t* RecordAt(BufferedFile& file, uint16_t index) {
    return file.buffer.get() + static_cast<size_t>(index) * file.recordSize;
}

}  // namespace

std::unique_ptr<uint8_t[]> AllocZeroed(Module& m, uint16_t size) {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
    if (!block) ReportMessage(m, "Not enough memory for ZARVANE! %u\r\n", size);
    return block;
}

void BfOpen(Module& m, BufferedFile& file, const std::string& path, uint16_t wantedBytes, uint16_t recordSize,
            int16_t mode, int64_t origin) {
    plat::HFILE handle = plat::_lopen(path, mode);
    // Some file systems refuse sharing modes; the plain access mode is the
    // part that matters.
    if (handle < 1 && (mode & ~kKeptModeBits) != 0) handle = plat::_lopen(path, mode & kKeptModeBits);
    BfAdopt(m, file, handle, path, wantedBytes, recordSize, origin);
}

void BfAdopt(Module& m, BufferedFile& file, plat::HFILE handle, const std::string& path, uint16_t wantedBytes,
             uint16_t recordSize, int64_t origin) {
    file = BufferedFile{};
    file.origin = origin;
    if (handle > 0 && plat::IsCharacterDevice(handle)) {
        plat::_lclose(handle);
        handle = -1;
    }
    file.name = path;
    file.handle = handle;
    file.index = 0;
    file.count = 0;
    if (handle <= 0) {
        file.error = true;
        return;
    }
    file.error = false;
    file.recordSize = recordSize;
    if (recordSize == 0) {
        Release(file);
        file.error = true;
        return;
    }

    uint16_t wanted = std::min(wantedBytes, MaxFileBuffer);
    uint16_t records = static_cast<uint16_t>(wanted / recordSize);
    // A window that cannot hold one record is useless for this file and, the
    // sizes being the same, for the ones after it: buffering stays off until
    // the settings are loaded again.
    if (records < 1) m.options().FileBuffering = 0;
    if (!m.options().FileBuffering) records = 0;
    file.bufferRecords = records;
    file.bufferBytes = static_cast<uint16_t>(records * recordSize);
    if (file.bufferBytes != 0) {
        file.buffer = AllocZeroed(m, file.bufferBytes);
        if (!file.buffer) {
            file.bufferRecords = 0;
            file.bufferBytes = 0;
        }
    }

    int64_t past = plat::FileLength(handle) - origin;
    file.fileRecords = past > 0 ? static_cast<uint16_t>(std::min<int64_t>(past / recordSize, 65535)) : 0;
    SeekToRecord(file, 0);
    BfFill(file);
}

int BfFill(BufferedFile& file) {
    if (file.bufferRecords == 0) return file.baseRecord >= file.fileRecords ? 1 : 0;
    if (file.index < file.count) return 0;
    if (file.dirty) BfFlush(file);
    file.baseRecord = static_cast<uint16_t>(file.baseRecord + file.count);
    file.index = 0;

    int32_t got = plat::_lread(file.handle, file.buffer.get(), file.bufferBytes);
    uint32_t bytes = got > 0 ? static_cast<uint32_t>(got) : 0;
    uint32_t partial = bytes % file.recordSize;
    // A short last record reads as a whole one ending in zero bytes.
    if (file.recordSize > 1 && partial != 0) {
        uint32_t missing = file.recordSize - partial;
        std::memset(file.buffer.get() + bytes, 0, missing);
        bytes += missing;
    }
    file.count = static_cast<uint16_t>(bytes / file.recordSize);
    return file.count == 0 ? 1 : 0;
}

void BfReadRecord(BufferedFile& file, uint8_t* destination) {
    // Handle 0 of a closed record would be the process's standard input.
    if (!file.isOpen()) {
        file.error = true;
        return;
    }
    if (file.bufferRecords == 0) {
        int32_t got = plat::_lread(file.handle, destination, file.recordSize);
        file.error = got <= 0;
        return;
    }
    file.error = BfFill(file) != 0;
    if (file.error) return;
    std::memcpy(destination, RecordAt(file, file.index), file.recordSize);
    ++file.index;
}

void BfWriteRecord(BufferedFile& file, const uint8_t* source) {
    if (!file.isOpen()) {
        file.error = true;
        return;
    }
    if (file.bufferRecords == 0) {
        int32_t put = plat::_lwrite(file.handle, source, file.recordSize);
        file.error = put < static_cast<int32_t>(file.recordSize);
        return;
    }
    if (file.dirty && file.index < file.bufferRecords) {
        file.error = false;
    } else {
        // A full window goes to disk; a clean one (read data) is given up so
        // the window holds nothing but written records from here on.
        BfFlush(file);
    }
    std::memcpy(RecordAt(file, file.index), source, file.recordSize);
    ++file.index;
    if (file.count < file.index) ++file.count;
    file.dirty = true;
}

void BfFlush(BufferedFile& file) {
    if (file.bufferRecords == 0) {
        // Unbuffered records are on disk already, and the file position is
        // the current record: moving it would lose the caller's place.
        file.error = false;
        return;
    }
    // A window written whole leaves the file standing at its next record.
    bool standsThere = false;
    if (file.dirty) {
        SeekToRecord(file, file.baseRecord);
        int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(file.count) * file.recordSize);
        int32_t put = bytes > 0 ? plat::_lwrite(file.handle, file.buffer.get(), static_cast<uint32_t>(bytes)) : 0;
        file.error = put < bytes;
        file.dirty = false;
        standsThere = !file.error && file.index == file.count;
    } else {
        file.error = false;
    }
    file.baseRecord = static_cast<uint16_t>(file.baseRecord + file.index);
    file.index = 0;
    file.count = 0;
    if (!standsThere) SeekToRecord(file, file.baseRecord);
}

void BfSeek(BufferedFile& file, uint16_t record) {
    if (file.bufferRecords != 0 && record >= file.baseRecord &&
        static_cast<uint32_t>(record) <= static_cast<uint32_t>(file.baseRecord) + file.count) {
        file.index = static_cast<uint16_t>(record - file.baseRecord);
        return;
    }
    if (file.dirty) BfFlush(file);
    file.baseRecord = record;
    file.index = 0;
    file.count = 0;
    if (file.isOpen()) SeekToRecord(file, record);
}

void BfClose(BufferedFile& file) {
    if (file.handle <= 0) return;
    BfFlush(file);
    Release(file);
}

void BfFinish(Module& m, BufferedFile& file, int32_t length, uint16_t dosTime, uint16_t dosDate,
              const int64_t* exactTime, bool stamp) {
    if (file.handle <= 0) return;
    BfFlush(file);
    // A write of no bytes cuts the file at the position. Only where it is
    // longer: a cut marks the file modified even when nothing goes.
    if (plat::FileLength(file.handle) != file.origin + length) {
        plat::SeekFromStart(file.handle, file.origin + length);
        static constexpr uint8_t kNothing = 0;
        plat::_lwrite(file.handle, &kNothing, 0);
    }
    if (m.options().StampTime && stamp) {
        if (exactTime) plat::SetFileUnixTime(file.handle, *exactTime);
        else plat::SetFileDosTime(file.handle, dosDate, dosTime);
    }
    Release(file);
}

int BfReadLine(BufferedFile& file, std::string& destination, int16_t most) {
    destination.clear();
    // Lines are read a byte at a time into one byte; other record sizes
    // have no lines.
    if (file.recordSize != 1) {
        file.error = true;
        return 1;
    }
    size_t limit = most > 0 ? static_cast<size_t>(most) : 0;
    // A Ctrl-Z ends the text for good, however much the window holds: what
    // follows it is left-over data, not lines.
    if (file.endOfText) {
        file.error = true;
        return 1;
    }

    // Fast path: the window holds at least a full line's worth, so the
    // characters come straight out of the buffer.
    if (file.count - file.index >= most) {
        file.error = false;
        if (limit == 0) return 0;
        while (file.index < file.count) {
            uint8_t c = file.buffer[file.index++];
            if (c == kEndOfText) {
                file.endOfText = true;
                return destination.empty() ? 1 : 0;
            }
            if (c == kLineFeed) return 0;
            if (c == kCarriageReturn) continue;
            destination.push_back(static_cast<char>(c));
            if (destination.size() >= limit) return 0;
        }
    }

    while (true) {
        uint8_t c = 0;
        BfReadRecord(file, &c);
        if (c == kEndOfText && !file.error) file.endOfText = true;
        if (file.error || c == kEndOfText) return destination.empty() ? 1 : 0;
        if (c == kLineFeed) return 0;
        if (c == kCarriageReturn) continue;
        destination.push_back(static_cast<char>(c));
        if (destination.size() >= limit) return 0;
    }
}

}  // namespace zv
