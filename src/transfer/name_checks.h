// Checks on names that come from the remote, shared by every place that
// takes one: the DOS name of a HEADER, a real name, each component of a
// tree path; and how such a name is shown when it is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// A control character would reach the user's terminal wherever the name is
// shown, and could drive it: the ASCII ones, and the C1 controls (U+0080 to
// U+009F) in their UTF-8 form. Bytes, so that a DOS name in its own code
// page is read as it is.
bool HasControlCharacter(std::string_view name);
// A bidirectional embedding, override or isolate in its UTF-8 form, found
// by its bytes for the same reason: wherever a file manager reads the name
// as UTF-8, it would read as another name.
bool HasReorderingMark(std::string_view name);

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF),
// as the C library's converter reads it.
bool IsValidUtf8(std::string_view text);

// Why a name from the remote cannot be one entry of the download directory
// (a real name, or one component of a path in a tree), first found first.
enum class NameFault : uint8_t {
    None,
    Empty,
    TooLong,        // more than 255 bytes
    Nul,
    NotSingle,      // holds '/' or '\'
    DotEntry,       // "." or "..": the directory itself or its parent
    NotUtf8,        // overlong forms (of '/', '.', NUL...), surrogates, past U+10FFFF, stray bytes
    Control,        // C0, DEL, C1
    ReorderedText,  // a bidirectional embedding, override or isolate: it would read as another name
    LeadingDot,     // a hidden name; found last, so that a name taken as hidden has passed the rest
};
NameFault CheckName(std::string_view name);
// The fault in a few words, for "refused (...)".
const char* NameFaultText(NameFault fault);

// A name from the remote as a message shows it: read as all the module's
// text is (a byte outside UTF-8 as the DOS code page has it), every
// character that could steer the terminal or the reading order escaped as
// the host escapes text from outside (\x1B, \u202E), and a long one cut
// after 64 bytes (at the start of a character), so that the reason after
// it stays on the line.
std::string ShownName(std::string_view name);

}  // namespace zv
