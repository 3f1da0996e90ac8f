// Text from outside (a remote's file names, a settings file anyone may have
// edited) on its way to the user's terminal: shown, never obeyed.
#pragma once

#include <string>
#include <string_view>

namespace zarvane {

// `text` (UTF-8; a stray byte counts as the Latin-1 character of its value)
// with every character that could steer the terminal or the reading order
// written out as an escape: C0 and C1 controls and DEL as \xHH or \uHHHH,
// and the bidirectional embeddings, overrides, isolates and marks
// (U+061C, U+200E/F, U+202A-U+202E, U+2066-U+2069) as \uHHHH. With
// `keepNewlines`, "\n" and "\r\n" end lines as they did.
std::string ShownText(std::string_view text, bool keepNewlines = false);

}  // namespace zarvane
