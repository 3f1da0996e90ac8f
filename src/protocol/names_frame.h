// The names frame (message code message::kNamesFrame, 'L'): sent just before the HEADER it
// describes when both sides announced the names capability. It carries what
// the 8.3 name of the HEADER cannot: the real name (or a path relative to
// the directory sent), the size in 64 bits, the segment offset, the
// modification time and the permission bits.
//
// Layout (all fields little-endian):
//   0  1  layout version (1)
//   1  1  flags (kNamesFlagDirectory, kNamesFlagRelativePath, kNamesFlagResized)
//   2  1  file number of the HEADER that follows
//   3  8  total size of the file in bytes, unsigned
//  11  8  segment offset: byte offset of block 1 of the following HEADER
//  19  8  modification time, seconds since 1970 UTC, signed
//  27  4  mode, permission bits (07777)
//  31  2  n, the length of the path, 1..1024
//  33  n  the path, UTF-8, no NUL
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/message_codes.h"

namespace zv {

inline constexpr uint8_t kNamesLayoutVersion = 1;
inline constexpr uint8_t kNamesFlagDirectory = 0x01;      // the entry is a directory
inline constexpr uint8_t kNamesFlagRelativePath = 0x02;   // a path relative to the directory sent; may hold '/'
inline constexpr uint8_t kNamesFlagResized = 0x04;        // the HEADER's blocks are resized: READY's count does not hold
inline constexpr size_t kNamesFixedSize = 33;             // the bytes before the path
inline constexpr size_t kNamesMaxPath = 1024;
inline constexpr size_t kNamesMaxComponent = 255;
inline constexpr size_t kNamesMaxPayload = kNamesFixedSize + kNamesMaxPath;

struct NamesFrame {
    uint8_t version = kNamesLayoutVersion;
    uint8_t flags = 0;
    uint8_t fileNumber = 0;       // the file number of the HEADER it goes with
    uint64_t size = 0;            // total size of the file in bytes
    uint64_t segmentOffset = 0;   // where block 1 of the HEADER starts in the file
    int64_t mtime = 0;            // seconds since 1970-01-01 UTC
    uint32_t mode = 0;            // permission bits
    std::string path;             // UTF-8 bytes as sent

    bool operator==(const NamesFrame&) const = default;
};

// The payload of the frame; the path is written as it is (the sender checks
// its length).
std::vector<uint8_t> EncodeNamesFrame(const NamesFrame& frame);
// The frame a payload holds, or nothing when its length does not match the
// path length it gives, the path is empty or longer than 1024 bytes, or its
// version is not one this side knows. The path is not checked here.
std::optional<NamesFrame> DecodeNamesFrame(std::span<const uint8_t> payload);

}  // namespace zv
