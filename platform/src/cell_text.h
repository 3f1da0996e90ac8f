// Text as cells: one code point per cell.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// A byte that starts no valid sequence stands for itself (as Latin-1).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
// The label as drawn: a single '&' marks the next character as the
// mnemonic and is not shown; "&&" shows one '&'.
std::string StripMnemonic(std::string_view label);

}  // namespace plat
