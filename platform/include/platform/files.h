// Handle-based file calls, file tests and directory search.
//
// Principles of operation: the module names files the way a DOS program
// does; this layer maps those names onto the Linux file system.
//  - Paths use '/'. Every call that looks for an existing file or directory
//    resolves each path component case-insensitively when no exact match
//    exists (an exact match wins; among several case variants the first in
//    byte order of the names wins). A file that does not exist yet is created
//    under the name as given (its directory part still resolves).
//  - The calls marked "exact" take the path as it is: on Linux two names
//    that differ in case are two files, and the files a user named or a
//    transfer creates must be those very files.
//  - Hidden files are the ones whose names begin with a dot.
//  - Character devices (and other non-regular files) can be opened, but
//    IsCharacterDevice tells the caller so it can refuse them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

using HFILE = int32_t;
inline constexpr HFILE HFILE_ERROR = -1;

// _lopen access modes; the sharing bits are accepted and ignored.
inline constexpr int OF_READ = 0x0000;
inline constexpr int OF_WRITE = 0x0001;
inline constexpr int OF_READWRITE = 0x0002;
inline constexpr int OF_SHARE_DENY_NONE = 0x0040;
// Ours: the file itself must not be a symbolic link (for files a remote
// names, which must not lead out of the directory they are meant for).
inline constexpr int OF_NO_LINK = 0x1000;
// Ours: exact, the path opened as it is, without case resolution.
inline constexpr int OF_EXACT_NAME = 0x2000;
// Ours: a missing file is created (as _lcreat makes it); one that exists is
// opened and never cut. For logs, which are appended to.
inline constexpr int OF_CREATE = 0x4000;

// _llseek origins.
inline constexpr int SEEK_BEGIN = 0;
inline constexpr int SEEK_CURRENT = 1;
inline constexpr int SEEK_END_OF_FILE = 2;

// Opens an existing file; HFILE_ERROR when it does not exist or cannot be
// opened in that mode.
HFILE _lopen(const std::string& path, int mode);
// Creates a file, or truncates an existing one (resolved case-insensitively),
// opened for reading and writing. The attribute is accepted and ignored.
HFILE _lcreat(const std::string& path, int attribute);
// Exact: creates a new file under this very name, opened for reading and
// writing, in one step; HFILE_ERROR when anything of that name exists
// (a symbolic link, even a dangling one, included) or it cannot be made.
// Nothing of another's can be taken over between a test and the creation.
HFILE CreateNewFile(const std::string& path);
// Test seam: called with the path just before CreateNewFile creates it, the
// moment at which another program could plant something of that name.
// Null (the default) calls nothing.
void SetBeforeCreateHook(void (*hook)(const std::string& path));
// Bytes read (0 at end of file), or -1 on error.
int32_t _lread(HFILE file, void* buffer, uint32_t count);
// Bytes written, or -1 on error. A count of 0 cuts the file at the current
// position, as the DOS call does.
int32_t _lwrite(HFILE file, const void* buffer, uint32_t count);
// New position from the start of the file, or -1 on error.
int32_t _llseek(HFILE file, int32_t offset, int origin);
// 0, or HFILE_ERROR for a handle that is not open.
HFILE _lclose(HFILE file);

// True when the open handle is not a regular file (a tty, /dev/null, a fifo).
bool IsCharacterDevice(HFILE file);

// DOS date word: bits 15-9 year since 1980, 8-5 month, 4-0 day.
// DOS time word: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2.
// Both map to the file's modification time in local time.
bool GetFileDosTime(HFILE file, uint16_t& date, uint16_t& time);
bool SetFileDosTime(HFILE file, uint16_t date, uint16_t time);
// The open file's modification time (seconds since 1970, UTC) and its
// permission bits (07777); false when the handle cannot be examined.
bool GetFileStamp(HFILE file, int64_t& mtime, uint32_t& mode);
// Sets the modification time to the second.
bool SetFileUnixTime(HFILE file, int64_t mtime);
// The user's umask: the permission bits new files do not get.
uint32_t CurrentUmask();
// Gives the open file these permission bits, less what the user's umask
// takes away from new files, and never setuid, setgid or sticky.
bool SetFilePermissions(HFILE file, uint32_t mode);

// The existing path that `path` names, after case-insensitive resolution;
// nullopt when nothing matches.
std::optional<std::string> ResolveExistingPath(const std::string& path);
bool FileExists(const std::string& path);   // a regular file
bool IsDirectory(const std::string& path);
bool DeleteFile(const std::string& path);   // true when it was removed
// Gives an existing file a new name, never over a file that has that name
// already; true when it was renamed.
bool RenameFile(const std::string& from, const std::string& to);
// Exact: something of this very name exists (a dangling link included).
bool NameTaken(const std::string& path);

// What a file or directory is, whatever name it has now.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// What stands under a name; None when nothing does or it cannot be examined.
enum class EntryKind { None, File, Directory, Link, Other };
struct PathFacts {
    EntryKind kind = EntryKind::None;
    uint64_t size = 0;          // of a regular file, in 64 bits
    FileIdentity identity;      // when kind is not None
};
// Exact: what `path` names. With `followLink`, what a symbolic link leads
// to (a dangling one is None); else the name itself (a link is a Link).
PathFacts ExaminePath(const std::string& path, bool followLink);
// The name of another entry beside `path` that differs from its last
// component only in letter case; nullopt when there is none. The first in
// byte order when there are several.
std::optional<std::string> OtherCaseOf(const std::string& path);

// DOS file attribute bits, for directory search.
inline constexpr uint8_t ATTR_READONLY = 0x01;
inline constexpr uint8_t ATTR_HIDDEN = 0x02;
inline constexpr uint8_t ATTR_SYSTEM = 0x04;
inline constexpr uint8_t ATTR_DIRECTORY = 0x10;
inline constexpr uint8_t ATTR_ARCHIVE = 0x20;

struct FoundFile {
    std::string name;      // the name as stored on disk, no directory part
    uint32_t size = 0;     // bytes (saturated at 0xFFFFFFFF)
    uint8_t attributes = 0;
    uint16_t date = 0;     // DOS date of the modification time
    uint16_t time = 0;     // DOS time of the modification time
};

// Directory search with DOS wildcards in the last component of `pattern`
// ('*' any run of characters, dots included; '?' exactly one character;
// letters compare without case). The directory part resolves
// case-insensitively. Normal, read-only and archive files always match;
// hidden files (dot names), system files (anything that is neither a regular
// file nor a directory) and directories match only when their bit is in
// `attributes`. Results come sorted by name.
std::vector<FoundFile> FindFiles(const std::string& pattern, uint8_t attributes);
// Exact: the regular file `path` names (a symbolic link is followed), as
// FindFiles would describe it, whatever its attributes; nullopt when it is
// missing or no regular file.
std::optional<FoundFile> FindExactFile(const std::string& path);

}  // namespace plat
