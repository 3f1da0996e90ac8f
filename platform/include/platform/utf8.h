// Text as code points: the cells of a screen hold one code point each.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// A byte that starts no valid sequence stands for itself (as Latin-1).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace plat
