// Text from outside (a remote's file names, a settings file anyone may have
// edited) on its way to the user's terminal or a log: shown, never obeyed.
// The module's messages and the host's screen escape it alike.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// C0 and C1 controls and DEL: each could drive the terminal.
bool IsControlCharacter(char32_t c);
// The bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069): they reorder what follows them, so a name can read as
// another ("gnp" U+202E "txt.exe" reads "gnpexe.txt").
bool ReordersText(char32_t c);

// `text` (UTF-8; a stray byte counts as the Latin-1 character of its value)
// with every character that could steer the terminal or the reading order
// written out as an escape: C0 and C1 controls and DEL as \xHH or \uHHHH,
// and the bidirectional embeddings, overrides, isolates and marks
// (U+061C, U+200E/F, U+202A-U+202E, U+2066-U+2069) as \uHHHH. With
// `keepNewlines`, "\n" and "\r\n" end lines as they did.
std::string ShownText(std::string_view text, bool keepNewlines = false);

}  // namespace plat
