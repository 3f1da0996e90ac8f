// Text as cells: one code point per cell.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace plat {

// The label as drawn: a single '&' marks the next character as the
// mnemonic and is not shown; "&&" shows one '&'.
std::string StripMnemonic(std::string_view label);
// The text in at most `columns` cells: whole when it fits, else with its
// middle replaced by "…" - for a path, whole directories of its middle
// (/home/…/incoming/FILE.ZIP), so its start and its file name show.
std::string ShortenMiddle(std::string_view text, int columns);
// The text in at most `columns` cells: whole when it fits, else its start
// and "…" (a caption on a border, which must leave the corner whole).
std::string ShortenEnd(std::string_view text, int columns);
// Cells a caption on a border `width` cells wide may take: it starts after
// "+- " and leaves " +".
inline int CaptionColumns(int width) { return width - 5; }

}  // namespace plat
