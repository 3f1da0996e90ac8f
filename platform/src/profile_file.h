// Whole-file reads and atomic replacement for the profile calls.
#pragma once

#include <optional>
#include <string>

namespace plat::detail {

// Settings files are small; anything larger is garbage, not settings.
inline constexpr size_t kMaxProfileBytes = 4u << 20;

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileContent {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
};

// Unreadable also covers directories, devices and files over the limit.
FileContent ReadProfileFile(const std::string& path);

// Writes a temporary file beside `path` and renames it over `path`, so a
// crash leaves either the old settings or the new ones, never half of them.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace plat::detail
