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
// In an open directory: a new file, made in the same step as it is opened
// (HFILE_ERROR when anything of that name exists); an existing file opened
// in `mode` (_lopen's access bits), never through a symbolic link.
HFILE CreateNewFileAt(HFILE directory, const std::string& name);
HFILE OpenFileAt(HFILE directory, const std::string& name, int mode);
// Something of that very name is in the directory (a dangling link too).
bool NameTakenAt(HFILE directory, const std::string& name);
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
