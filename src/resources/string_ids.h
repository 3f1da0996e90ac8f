// Ids of the module's string table: the INI section and key names.
#pragma once

#include <cstdint>

namespace zv::string_id {
// The settings code loads the section and key names through these ids, and an id without a string
// gives an empty name. Each number must therefore stay unique within the table.
inline constexpr uint16_t kSection = 100;
inline constexpr uint16_t kCrashRecovery = 101;
inline constexpr uint16_t kAllowOverwrite = 102;
inline constexpr uint16_t kKeepAborted = 103;
inline constexpr uint16_t kAckWindow = 104;
inline constexpr uint16_t kDisableAck = 105;
inline constexpr uint16_t kBlockSize = 106;
inline constexpr uint16_t kDupeCheckList = 107;
inline constexpr uint16_t kErrorLogFile = 108;
inline constexpr uint16_t kStatusLogFile = 109;
inline constexpr uint16_t kStampTime = 110;
inline constexpr uint16_t kMinimalBlocks = 111;
inline constexpr uint16_t kFileBuffering = 112;
// Gaps in the numbering, as here after 112, do no harm: the string table is built from pairs of id
// and name, not by position.
inline constexpr uint16_t kForceSettings = 115;
inline constexpr uint16_t kDisableCtlG = 116;
inline constexpr uint16_t kBlockUpload = 117;
inline constexpr uint16_t kDebug = 118;
inline constexpr uint16_t kCodeSubstitution = 119;
inline constexpr uint16_t kMaxError = 120;
inline constexpr uint16_t kExtensions = 122;
// Read for a run, never written back.
inline constexpr uint16_t kHiddenFiles = 130;
inline constexpr uint16_t kLineName = 131;
}  // namespace zv::string_id
