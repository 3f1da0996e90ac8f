// Where received files go: the directory is checked before a transfer, so
// a remote's files never meet a surprise there.
#pragma once

#include <string>

namespace zarvane {

// `dir` must be a directory this user can create files in. True with its
// absolute path (no trailing '/') in `absolute`; false with `error`.
bool CheckDownloadDirectory(const std::string& dir, std::string& absolute, std::string& error);

// A one-line warning when other users may create files in `dir` (written by
// all, or by a group other than the user's own): they could plant names
// there that a remote's files will then not take. Empty otherwise.
std::string SharedDirectoryWarning(const std::string& dir);

// The user's download directory: $XDG_DOWNLOAD_DIR when it is an absolute
// path, else ~/Downloads; made (mode 0700) when missing. False with `error`
// when there is none to be had.
bool UserDownloadDirectory(std::string& path, std::string& error);

}  // namespace zarvane
