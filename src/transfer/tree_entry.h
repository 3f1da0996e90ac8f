// Where an entry of a directory tree the remote sends goes: below the
// download directory, at the path the remote names, and nowhere else.
//
// Each component is checked as a single real name is (CheckName: strict
// UTF-8, no control characters, nothing that reorders the text, at most 255
// bytes), a leading dot passing only when HiddenFiles is set, and "..", "."
// and empty components are refused outright, as is an absolute path.
// The directories on the way are walked from the download directory one
// at a time without following any symbolic link (missing ones are made),
// so a link placed there, at any depth, never leads the remote's data out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "transfer/incoming_spot.h"

namespace zv {

struct Module;

// The checked components of the remote's relative path; nullopt with `why`
// when a component may not be taken.
std::optional<std::vector<std::string>> TreeComponents(const Module& m, const std::string& path, std::string& why);

// The spot of a file entry at `components` (its parent directories made
// when missing); nullopt with `why` when the walk meets a link, a file or
// anything it cannot pass.
std::optional<IncomingSpot> PlaceTreeFile(Module& m, const std::vector<std::string>& components, std::string& why);
// Makes the directory entry at `components` (and those above it); false
// with `why` when it cannot. A directory this transfer made gets `mode`
// (permission bits within the umask, always with the owner's) once the
// remote's entries are in (ApplyDirectoryModes); one that was here keeps
// its own.
bool MakeTreeDirectory(Module& m, const std::vector<std::string>& components, uint32_t mode, std::string& why);
// Gives the directories this transfer made the modes their entries
// brought, the deepest first: a mode that shuts out writing must not lock
// out the entries that go inside. Each is reached by a new walk and changed
// only when it is still the very directory made.
void ApplyDirectoryModes(Module& m);

}  // namespace zv
