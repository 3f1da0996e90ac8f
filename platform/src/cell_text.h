// Text as cells: one code point per cell.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace plat {

// The label as drawn: a single '&' marks the next character as the
// mnemonic and is not shown; "&&" shows one '&'.
std::string StripMnemonic(std::string_view label);
// The text in at most `columns` cells: whole when it fits, else shorter,
// giving way in this order: a duration's units ("02:24 min"); what comes
// before a note in brackets at its end, which stays whole ("NAME (N blocks,
// M bytes)"); for a path, whole directories of its middle
// (/home/…/incoming/FILE.ZIP), then its file name's middle; else its last
// words, or its middle. Whatever is cut is marked by "…".
std::string ShortenMiddle(std::string_view text, int columns);
// The text in at most `columns` cells: whole when it fits; a title "NAME -
// WHAT IT IS" without its last parts; else its start up to a word and "…"
// (a caption on a border, which must leave the corner whole).
std::string ShortenEnd(std::string_view text, int columns);
// Cells a caption on a border `width` cells wide may take: it starts after
// "+- " and leaves " +".
inline int CaptionColumns(int width) { return width - 5; }

}  // namespace plat
