// Name lookup shared by the file calls, the directory search and the profile
// calls, so every entry point agrees on which file a DOS-style name means.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

// ASCII-only case folding: DOS names never folded anything beyond A-Z, and
// folding UTF-8 bytes would make two distinct names collide.
char FoldAscii(char c);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The name of another entry of an open listing that differs from `name`
// only in letter case: the first in byte order; nullopt when there is none.
std::optional<std::string> OtherCaseInListing(DIR* listing, std::string_view name);

// The existing path after resolving every component case-insensitively, or
// nullopt when some component has no match.
std::optional<std::string> ResolveExisting(const std::string& path);

// The path to create or overwrite: an existing entry resolved as above, else
// the last component as given inside its resolved directory. When even the
// directory cannot be found the path comes back unchanged, so the caller's
// open fails with the system's own error.
std::string ResolveForCreate(const std::string& path);

}  // namespace plat::detail
