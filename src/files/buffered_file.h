// Record-oriented buffered file access, and the module's allocator.
//
// A file is read and written in fixed-size records (one protocol block for
// the transfer files, one byte for the duplicate checklist). A window of
// consecutive records is kept in one buffer of at most MaxFileBuffer bytes:
// re-reading a recent block, or writing one that falls inside the window,
// needs no disk access. With FileBuffering off every record goes straight
// to the disk. Record numbers are 16-bit, so one record file addresses up to
// 65535 records; a larger file is read and written in segments, each opened
// with the byte offset of its record 0 (its origin).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace zv {

struct Module;

inline constexpr uint16_t MaxFileBuffer = 20000;

// Open modes the callers use.
// A file sent is the very file the user named, never a case variant of it.
inline constexpr int16_t kOpenForSending = plat::OF_READ | plat::OF_SHARE_DENY_NONE | plat::OF_EXACT_NAME;
// The duplicate checklist, a name from the settings: that very file, not a
// case variant of its name.
inline constexpr int16_t kOpenForReading = plat::OF_READ | plat::OF_SHARE_DENY_NONE | plat::OF_EXACT_NAME;
// A received file is never reached through a symbolic link: one placed in
// the download directory would let the remote's data land elsewhere. Nor is
// it a case variant of its name, another file on this system.
inline constexpr int16_t kOpenForReceiving =
    plat::OF_READWRITE | plat::OF_SHARE_DENY_NONE | plat::OF_NO_LINK | plat::OF_EXACT_NAME;

struct BufferedFile {
    std::string name;                  // the path the file was opened with
    plat::HFILE handle = 0;            // 0 or less: not open (-1 after a refused device)
    uint16_t bufferRecords = 0;        // capacity of the window in records; 0: unbuffered
    uint16_t recordSize = 0;           // bytes per record
    uint16_t bufferBytes = 0;          // bufferRecords x recordSize
    uint16_t fileRecords = 0;          // whole records past the origin when it was opened (at most 65535)
    int64_t origin = 0;                // byte offset of record 0 in the file
    std::unique_ptr<uint8_t[]> buffer; // the window, or null when unbuffered
    uint16_t baseRecord = 0;           // record number of the window's first record
    uint16_t index = 0;                // next record within the window
    uint16_t count = 0;                // valid records in the window
    bool dirty = false;                // the window holds records not yet written
    bool error = false;                // the last read, write or flush failed or found no data
    bool endOfText = false;            // BfReadLine met a Ctrl-Z: nothing after it is text

    bool isOpen() const { return handle > 0; }
};

// A zero-filled block of `size` bytes, or null after "Not enough memory for
// ZARVANE! %u\r\n".
std::unique_ptr<uint8_t[]> AllocZeroed(Module& m, uint16_t size);

// `origin` is the byte offset in the file of record 0.
void BfOpen(Module& m, BufferedFile& file, const std::string& path, uint16_t wantedBytes, uint16_t recordSize,
            int16_t mode, int64_t origin = 0);
// As BfOpen, for a file already open as `handle` (a new file created in the
// same step, so nothing can come between its creation and its use). The
// record takes the handle over, also when it refuses it.
void BfAdopt(Module& m, BufferedFile& file, plat::HFILE handle, const std::string& path, uint16_t wantedBytes,
             uint16_t recordSize, int64_t origin = 0);
// 1 when no record is available, 0 otherwise.
int BfFill(BufferedFile& file);
// Reads the record at the current position; `error` set when nothing came.
void BfReadRecord(BufferedFile& file, uint8_t* destination);
// Writes the record at the current position; a failing disk write shows in
// `error` when the window is flushed (at once when unbuffered).
void BfWriteRecord(BufferedFile& file, const uint8_t* source);
void BfSeek(BufferedFile& file, uint16_t record);
void BfFlush(BufferedFile& file);
void BfClose(BufferedFile& file);
// Flushes, cuts the file `length` bytes past its origin, gives it the DOS
// time and date (or, when `exactTime` is given, that time in seconds since
// 1970) when StampTime is on and `stamp` is set, and closes it.
void BfFinish(Module& m, BufferedFile& file, int32_t length, uint16_t dosTime, uint16_t dosDate,
              const int64_t* exactTime = nullptr, bool stamp = true);
// One line of a text file opened with record size 1 (CR LF or LF ends a
// line, Ctrl-Z ends the text), at most `most` characters: 1 at the end of
// the data with nothing read, 0 otherwise.
int BfReadLine(BufferedFile& file, std::string& destination, int16_t most);

}  // namespace zv
