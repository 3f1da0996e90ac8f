// Files and directories a remote names by a relative path, made below a
// directory of ours (the download directory) and never anywhere else.
//
// The path is walked one component at a time from the base directory with
// openat: no component is ever followed through a symbolic link, whatever
// it points at and whenever it was put there, so a link planted in the
// download directory (or one of its subdirectories) cannot lead the
// remote's data out of it. The base itself is the user's own choice and is
// opened as named. Names are not judged here (dot names, control
// characters): the caller decides which names it takes; "." and ".." and
// empty components are refused all the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plat {

// The components of a '/'-separated relative path; empty when the path is
// absolute, empty, or holds an empty, "." or ".." component.
std::vector<std::string> RelativeComponents(const std::string& relative);

// An open directory below `base`: `components` walked from it, each one a
// real directory (no symbolic link), missing ones made with `madeMode`
// (less the umask) when `make` is set. HFILE_ERROR when the walk cannot
// go on, with errno saying why (ELOOP for a symbolic link on the way,
// ENOTDIR for a file). Close it with _lclose.
HFILE OpenDirectoryBeneath(const std::string& base, const std::vector<std::string>& components, bool make,
                           uint32_t madeMode = 0777);
// A directory a walk made: how many components lead to it, and what it is.
struct MadeDirectory {
    size_t depth = 0;
    FileIdentity identity;
};
// As above; `made` gets each directory the walk made, in the order it made
// them, so that a caller knows which are its own.
HFILE OpenDirectoryBeneath(const std::string& base, const std::vector<std::string>& components, bool make,
                           uint32_t madeMode, std::vector<MadeDirectory>& made);
// A second handle on the same open directory or file; HFILE_ERROR on failure.
HFILE DuplicateHandle(HFILE handle);
// What an open handle is, or what a name in an open directory is (not
// following a link); nullopt when it cannot be examined.
std::optional<FileIdentity> IdentityOf(HFILE handle);
std::optional<FileIdentity> IdentityAt(HFILE directory, const std::string& name);
// In an open directory: a new file, made in the same step as it is opened
// (HFILE_ERROR when anything of that name exists); an existing file opened
// in `mode` (_lopen's access bits), never through a symbolic link.
HFILE CreateNewFileAt(HFILE directory, const std::string& name);
HFILE OpenFileAt(HFILE directory, const std::string& name, int mode);
// Something of that very name is in the directory (a dangling link too).
bool NameTakenAt(HFILE directory, const std::string& name);
// The size of the plain file of that name in the directory (never through
// a link); -1 when there is none.
int64_t FileSizeAt(HFILE directory, const std::string& name);
// What stands under that name in the directory, the name itself looked at
// (a link is a link, wherever it leads).
EntryKind KindAt(HFILE directory, const std::string& name);
// The name of another entry of the directory that differs from `name` only
// in letter case; nullopt when there is none (the first in byte order when
// there are several).
std::optional<std::string> OtherCaseAt(HFILE directory, const std::string& name);
// Removes the file of that name from the directory, and only when it is
// still the file `expected` (so a file put there in its place by someone
// else is never removed); false when nothing was removed.
bool RemoveFileAt(HFILE directory, const std::string& name, const FileIdentity& expected);
// Gives the entry `from` of the directory the name `to` in the same
// directory, never over anything that has that name; false when it did not.
bool RenameAt(HFILE directory, const std::string& from, const std::string& to);

// Test seam: called with the step's name ("create", "open", "remove",
// "rename", "mode") and the entry's name just before each of the calls above
// acts on an open directory: the moment at which another program could
// swap a directory on the way for a link. Null (the default) calls nothing.
void SetBeforeStepAtHook(void (*hook)(const char* step, const std::string& name));
// Gives an open directory (or file) these permission bits.
bool SetModeOf(HFILE handle, uint32_t mode);

// The DOS date and time words of a directory's modification time.
bool GetDirectoryDosTime(const std::string& path, uint16_t& date, uint16_t& time);
// A directory's modification time (seconds since 1970) and permission bits.
bool GetDirectoryStamp(const std::string& path, int64_t& mtime, uint32_t& mode);

// Positions past what _llseek's 32 bits report: a seek from the start and
// the length of the file; -1 on error.
int64_t SeekFromStart(HFILE file, int64_t offset);
int64_t FileLength(HFILE file);

}  // namespace plat
