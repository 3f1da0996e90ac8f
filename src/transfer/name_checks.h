// Checks on names that come from the remote, shared by every place that
// takes one: the DOS name of a HEADER, a real name, each component of a
// tree path.
#pragma once

#include <cstddef>
#include <string_view>

namespace zv {

// A control character at `at` would reach the user's terminal wherever the
// name is shown, and could drive it: the ASCII ones, and the C1 controls
// (U+0080 to U+009F) in their UTF-8 form, which names are shown in. Returns
// how many bytes at `at` form one, or 0.
size_t ControlAt(std::string_view name, size_t at);
bool HasControlCharacter(std::string_view name);

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF),
// as the C library's converter reads it.
bool IsValidUtf8(std::string_view text);

}  // namespace zv
