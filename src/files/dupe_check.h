// Whether an incoming file may be received: not over an existing file, and
// not when the duplicate checklist says the user has it already, unless
// overwriting is allowed.
//
// The checklist is a text file of the user's: one entry per line, its first
// word counting (cut at the first blank, control or non-ASCII byte). An entry is a file name compared with the remote's, or a directory
// (beginning with '/' or '\', or with a colon as its second character) in
// which a file of the remote's name, as it was sent, must not exist. Lines whose third
// character is '/' (dates such as 12/31/94) and blank lines never match.
#pragma once

#include <optional>
#include <string>

namespace zv {

struct Module;

// The conflicting name, or nothing when the file may be received.
// `remoteName` is turned to upper case when the checklist is read.
std::optional<std::string> DupeCheck(Module& m, const std::string& destination, std::string& remoteName);
// The checklist alone, for a caller that looked for the file itself.
std::optional<std::string> DupeListCheck(Module& m, std::string& remoteName);

}  // namespace zv
