// Whether an incoming file may be received: not over an existing file
// unless overwriting is allowed.
#pragma once

#include <optional>
#include <string>

namespace zv {

struct Module;

// The conflicting name, or nothing when the file may be received.
std::optional<std::string> DupeCheck(Module& m, const std::string& destination, std::string& remoteName);

}  // namespace zv
