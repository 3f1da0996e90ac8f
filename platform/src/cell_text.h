// Text as cells: one code point per cell.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace plat {

// The label as drawn: a single '&' marks the next character as the
// mnemonic and is not shown; "&&" shows one '&'.
std::string StripMnemonic(std::string_view label);

}  // namespace plat
