#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "descriptors.h"
#include "dos_time.h"
#include "file_facts.h"
#include "path_resolve.h"

namespace plat {

int AvoidHandleZero(int fd) {
    if (fd != 0) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

namespace {

// O_NONBLOCK keeps the open itself from hanging on a fifo without a writer
// or a modem line waiting for carrier; reads and writes then block as usual.
HFILE OpenNonBlocking(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return HFILE_ERROR;
    fd = AvoidHandleZero(fd);
    if (fd < 0) return HFILE_ERROR;
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return fd;
}

}  // namespace

// New files are readable and writable by all that the user's umask allows,
// as every ordinary program makes them: the umask alone decides.
constexpr mode_t kNewFileMode = 0666;

HFILE _lopen(const std::string& path, int mode) {
    int flags;
    switch (mode & 0x03) {
        case OF_READ: flags = O_RDONLY; break;
        case OF_WRITE: flags = O_WRONLY; break;
        case OF_READWRITE: flags = O_RDWR; break;
        default: return HFILE_ERROR;
    }
    if (mode & OF_NO_LINK) flags |= O_NOFOLLOW;
    if (mode & OF_CREATE) {
        flags |= O_CREAT;
        return OpenNonBlocking(mode & OF_EXACT_NAME ? path : detail::ResolveForCreate(path), flags, kNewFileMode);
    }
    if (mode & OF_EXACT_NAME) return OpenNonBlocking(path, flags);
    std::optional<std::string> resolved = detail::ResolveExisting(path);
    if (!resolved) return HFILE_ERROR;
    return OpenNonBlocking(*resolved, flags);
}

HFILE _lcreat(const std::string& path, int /*attribute*/) {
    return OpenNonBlocking(detail::ResolveForCreate(path), O_RDWR | O_CREAT | O_TRUNC, kNewFileMode);
}

namespace {
void (*g_beforeCreate)(const std::string&) = nullptr;
}  // namespace

void SetBeforeCreateHook(void (*hook)(const std::string& path)) { g_beforeCreate = hook; }

HFILE CreateNewFile(const std::string& path) {
    if (g_beforeCreate) g_beforeCreate(path);
    return OpenNonBlocking(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode);
}

int32_t _lread(HFILE file, void* buffer, uint32_t count) {
    size_t wanted = count > INT32_MAX ? size_t{INT32_MAX} : size_t{count};
    ssize_t got;
    do {
        got = ::read(file, buffer, wanted);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int32_t>(got);
}

int32_t _lwrite(HFILE file, const void* buffer, uint32_t count) {
    if (count == 0) {
        off_t position = lseek(file, 0, SEEK_CUR);
        if (position < 0 || ftruncate(file, position) != 0) return -1;
        return 0;
    }
    size_t wanted = count > INT32_MAX ? size_t{INT32_MAX} : size_t{count};
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    // A disk that fills up mid-write reports the bytes that made it, as DOS
    // does; only a write that stored nothing is an error.
    while (done < wanted) {
        ssize_t put = ::write(file, bytes + done, wanted - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    if (done == 0) return -1;
    return static_cast<int32_t>(done);
}

int32_t _llseek(HFILE file, int32_t offset, int origin) {
    int whence;
    switch (origin) {
        case SEEK_BEGIN: whence = SEEK_SET; break;
        case SEEK_CURRENT: whence = SEEK_CUR; break;
        case SEEK_END_OF_FILE: whence = SEEK_END; break;
        default: return -1;
    }
    // An absolute position always fits the answer; only a relative seek can
    // land past what 32 bits report, and needs the place to return to.
    off_t before = 0;
    if (whence != SEEK_SET) {
        before = lseek(file, 0, SEEK_CUR);
        if (before < 0) return -1;
    }
    off_t after = lseek(file, offset, whence);
    if (after < 0) return -1;
    if (after > INT32_MAX) {
        // Unreportable; leave the handle where the caller last knew it.
        lseek(file, before, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(after);
}

HFILE _lclose(HFILE file) {
    // Retrying close after EINTR could close a descriptor another thread has
    // just been given, so the first answer stands.
    if (::close(file) != 0 && errno == EBADF) return HFILE_ERROR;
    return 0;
}

bool IsCharacterDevice(HFILE file) {
    struct stat st {};
    // A handle that cannot be examined is reported as a device so callers
    // that refuse devices refuse it too.
    if (fstat(file, &st) != 0) return true;
    return !S_ISREG(st.st_mode);
}

bool GetFileDosTime(HFILE file, uint16_t& date, uint16_t& time) {
    struct stat st {};
    if (fstat(file, &st) != 0) return false;
    detail::DosDateTime stamp = detail::ToDosDateTime(st.st_mtim.tv_sec);
    date = stamp.date;
    time = stamp.time;
    return true;
}

bool SetFileDosTime(HFILE file, uint16_t date, uint16_t time) {
    std::optional<time_t> instant = detail::FromDosDateTime(date, time);
    if (!instant) return false;
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = *instant;
    times[1].tv_nsec = 0;
    return futimens(file, times) == 0;
}

bool GetFileStamp(HFILE file, int64_t& mtime, uint32_t& mode) {
    struct stat st {};
    if (fstat(file, &st) != 0) return false;
    mtime = st.st_mtim.tv_sec;
    mode = st.st_mode & 07777;
    return true;
}

bool SetFileUnixTime(HFILE file, int64_t mtime) {
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = 0;
    return futimens(file, times) == 0;
}

uint32_t CurrentUmask() {
    // Reading the umask means setting it; it is put back at once.
    mode_t mask = umask(077);
    umask(mask);
    return mask;
}

bool SetFilePermissions(HFILE file, uint32_t mode) {
    return fchmod(file, static_cast<mode_t>(mode & 0777 & ~CurrentUmask())) == 0;
}

bool FileExists(const std::string& path) {
    std::optional<std::string> resolved = detail::ResolveExisting(path);
    struct stat st {};
    return resolved && stat(resolved->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    std::optional<std::string> resolved = detail::ResolveExisting(path);
    struct stat st {};
    return resolved && stat(resolved->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
    std::optional<std::string> resolved = detail::ResolveExisting(path);
    return resolved && ::unlink(resolved->c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::optional<std::string> resolved = detail::ResolveExisting(from);
    if (!resolved || ResolveExistingPath(to)) return false;
    if (::renameat2(AT_FDCWD, resolved->c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system without that flag: a second link, then the first goes.
    if (errno != EINVAL || ::link(resolved->c_str(), to.c_str()) != 0) return false;
    ::unlink(resolved->c_str());
    return true;
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

PathFacts ExaminePath(const std::string& path, bool followLink) {
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    return detail::FactsFrom(st);
}

std::optional<std::string> OtherCaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct DirCloser {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir) return std::nullopt;
    return detail::OtherCaseInListing(dir.get(), name);
}

}  // namespace plat
