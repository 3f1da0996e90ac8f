/*
 * Works on directory entries by name, relative to a directory handle that is already open, so a
 * path is walked one component at a time and a symbolic link met on the way is refused, not
 * followed. RelativeComponents splits a path, OpenDirectoryBeneath turns the parts into a
 * directory handle, and the calls ending in At take such a handle with a single name. Failure
 * shows in the return value, and the opening calls leave the reason in errno. One hook, shared by
 * the whole process, runs ahead of several steps.
 */
#include "platform/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "descriptors.h"
#include "dos_time.h"
#include "file_facts.h"
#include "path_resolve.h"

namespace plat {

namespace {

// Null means no hook. Read without a lock, so set it while no other thread is in these calls.
void (*g_beforeStep)(const char*, const std::string&) = nullptr;

void BeforeStep(const char* step, const std::string& name) {
    if (g_beforeStep) g_beforeStep(step, name);
}

// A failed O_NOFOLLOW open of a link reports ELOOP or ENOTDIR depending on
// the flags; the caller is told "a symbolic link" either way.
void BlameLink(int directory, const std::string& name) {
    // fstatat overwrites errno. Unless the entry is a link the first error is put back, so ENOENT
    // still reaches OpenDirectoryBeneath, which makes the directory on seeing it.
    int saved = errno;
    struct stat st {};
    errno = fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : saved;
}

int OpenSubdirectory(int directory, const std::string& name) {
    int fd;
    do {
        // O_NOFOLLOW guards only the last component of a path, so `name` must be a single one.
        fd = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) BlameLink(directory, name);
    return fd;
}

}  // namespace

// One bad part refuses the whole path: "a/b" gives {"a", "b"}, while "/a", "a//b" and "a/../b"
// give an empty list. Check for that, as OpenDirectoryBeneath with no components opens the base
// itself.
std::vector<std::string> RelativeComponents(const std::string& relative) {
    std::vector<std::string> components;
    if (relative.empty() || relative.front() == '/') return {};
    size_t start = 0;
    // The `<=` catches a trailing slash: for "a/" the start reaches 2, the size, and the empty
    // last part is refused.
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        std::string component = relative.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return {};
        components.push_back(std::move(component));
        start = slash + 1;
    }
    return components;
}

void SetBeforeStepAtHook(void (*hook)(const char* step, const std::string& name)) { g_beforeStep = hook; }

HFILE OpenDirectoryBeneath(const std::string& base, const std::vector<std::string>& components, bool make,
                           uint32_t madeMode) {
    std::vector<MadeDirectory> made;
    return OpenDirectoryBeneath(base, components, make, madeMode, made);
}

// Entries are appended to `made`, and on failure the directories made so far stay on disk and in
// the list. The caller closes the returned handle.
HFILE OpenDirectoryBeneath(const std::string& base, const std::vector<std::string>& components, bool make,
                           uint32_t madeMode, std::vector<MadeDirectory>& made) {
    // Links in `base` itself are followed; only the components below it are held to the stricter
    // rule.
    int current = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return HFILE_ERROR;
    size_t depth = 0;
    for (const std::string& name : components) {
        ++depth;
        // Repeated here because the list need not come from RelativeComponents: ".." would climb
        // out of the base, and a slash would hide a part from O_NOFOLLOW.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            ::close(current);
            errno = EINVAL;
            return HFILE_ERROR;
        }
        int next = OpenSubdirectory(current, name);
        if (next < 0 && errno == ENOENT && make) {
            // Made, then opened as any other: should something else take
            // the name in between, the open refuses it as it would have.
            bool madeHere = ::mkdirat(current, name.c_str(), static_cast<mode_t>(madeMode & 0777)) == 0;
            if (madeHere || errno == EEXIST) next = OpenSubdirectory(current, name);
            // With {"a", "b"} where "a" already exists, only "b" is recorded, at depth 2. A
            // directory that someone else made first (EEXIST) is used but not listed.
            if (madeHere && next >= 0) {
                if (std::optional<FileIdentity> identity = IdentityOf(next)) made.push_back({depth, *identity});
            }
        }
        // close may change errno, and the caller needs the reason the step failed.
        int saved = errno;
        ::close(current);
        errno = saved;
        if (next < 0) return HFILE_ERROR;
        current = next;
    }
    current = AvoidHandleZero(current);
    return current < 0 ? HFILE_ERROR : current;
}

// O_EXCL fails with EEXIST on any existing entry, even a dangling link, so nothing is opened over.
HFILE CreateNewFileAt(HFILE directory, const std::string& name) {
    BeforeStep("create", name);
    int fd;
    do {
        fd = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                      0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return HFILE_ERROR;
    fd = AvoidHandleZero(fd);
    if (fd < 0) return HFILE_ERROR;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

HFILE OpenFileAt(HFILE directory, const std::string& name, int mode) {
    // Only the low two bits choose the access; other values there mean read-only.
    int flags = (mode & 0x03) == OF_READWRITE ? O_RDWR : (mode & 0x03) == OF_WRITE ? O_WRONLY : O_RDONLY;
    BeforeStep("open", name);
    int fd;
    do {
        // Non-blocking for the open only: a fifo planted under the name
        // must not hang it (the caller then refuses it as a device).
        fd = ::openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        BlameLink(directory, name);
        return HFILE_ERROR;
    }
    fd = AvoidHandleZero(fd);
    if (fd < 0) return HFILE_ERROR;
    // Later reads and writes should block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// The entry itself, never what a link leads to.
PathFacts FactsAt(HFILE directory, const std::string& name) {
    // Every failure gives default facts, so a missing name and an unreadable one look alike.
    struct stat st {};
    if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return detail::FactsFrom(st);
}

}  // namespace

bool NameTakenAt(HFILE directory, const std::string& name) { return KindAt(directory, name) != EntryKind::None; }

// -1 for anything but a regular file; 0 is an empty file.
int64_t FileSizeAt(HFILE directory, const std::string& name) {
    const PathFacts facts = FactsAt(directory, name);
    return facts.kind == EntryKind::File ? static_cast<int64_t>(facts.size) : -1;
}

EntryKind KindAt(HFILE directory, const std::string& name) { return FactsAt(directory, name).kind; }

std::optional<std::string> OtherCaseAt(HFILE directory, const std::string& name) {
    BeforeStep("look", name);
    // The listing reads through a handle of its own: closing it must leave
    // the caller's open.
    int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    struct DirCloser {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    // On success the stream owns `listing` and closedir closes it; on failure it is still ours to
    // close.
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    return detail::OtherCaseInListing(dir.get(), name);
}

// Gives up when the name is gone or its identity differs from `expected`. The zero flag makes
// unlinkat refuse directories.
bool RemoveFileAt(HFILE directory, const std::string& name, const FileIdentity& expected) {
    BeforeStep("remove", name);
    std::optional<FileIdentity> there = IdentityAt(directory, name);
    if (!there || *there != expected) return false;
    return ::unlinkat(directory, name.c_str(), 0) == 0;
}

// RENAME_NOREPLACE has the kernel fail with EEXIST when `to` is taken, so no separate check is
// needed.
bool RenameAt(HFILE directory, const std::string& from, const std::string& to) {
    BeforeStep("rename", from);
    return ::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0;
}

HFILE DuplicateHandle(HFILE handle) {
    // The lowest free descriptor from 3 up, so AvoidHandleZero is not needed. Both handles share
    // one file position.
    int fd = fcntl(handle, F_DUPFD_CLOEXEC, 3);
    return fd < 0 ? HFILE_ERROR : fd;
}

std::optional<FileIdentity> IdentityOf(HFILE handle) {
    struct stat st {};
    if (fstat(handle, &st) != 0) return std::nullopt;
    return detail::IdentityFrom(st);
}

std::optional<FileIdentity> IdentityAt(HFILE directory, const std::string& name) {
    const PathFacts facts = FactsAt(directory, name);
    if (facts.kind == EntryKind::None) return std::nullopt;
    return facts.identity;
}

bool SetModeOf(HFILE handle, uint32_t mode) {
    BeforeStep("mode", "");
    // 07777 lets the setuid, setgid and sticky bits through, unlike the 0777 used for new
    // directories.
    return fchmod(handle, static_cast<mode_t>(mode & 07777)) == 0;
}

bool GetDirectoryDosTime(const std::string& path, uint16_t& date, uint16_t& time) {
    struct stat st {};
    // stat follows links, so a link to a directory counts. The outputs stay untouched on false.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    detail::DosDateTime stamp = detail::ToDosDateTime(st.st_mtim.tv_sec);
    date = stamp.date;
    time = stamp.time;
    return true;
}

bool GetDirectoryStamp(const std::string& path, int64_t& mtime, uint32_t& mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    mtime = st.st_mtim.tv_sec;
    mode = st.st_mode & 07777;
    return true;
}

int64_t SeekFromStart(HFILE file, int64_t offset) {
    off_t at = lseek(file, static_cast<off_t>(offset), SEEK_SET);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

// Leaves the file position alone, unlike seeking to the end.
int64_t FileLength(HFILE file) {
    struct stat st {};
    if (fstat(file, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace plat
