/*
 * Looks up files on the host file system and reports them with DOS attributes, sizes and
 * timestamps. A single path is checked with one stat call. A pattern is split into directory and
 * name part, and the entries of the opened directory pass a name match, a stat and an attribute
 * filter before they become records. Both routes build their records with the same two helpers. A
 * directory that cannot be resolved or opened gives an empty list, just like a pattern without a
 * match.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "dos_time.h"
#include "path_resolve.h"
#include "platform/files.h"
#include "wildcard.h"

namespace plat {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The name must not be empty, because front() reads it unchecked; FindExactFile rejects an empty
// one first. Bits add up: a regular file .profile without owner write permission is hidden,
// archive and read-only at once.
uint8_t AttributesOf(const std::string& name, const struct stat& st, bool statOk) {
    uint8_t attributes = 0;
    if (name.front() == '.') attributes |= ATTR_HIDDEN;
    if (statOk && S_ISREG(st.st_mode)) {
        attributes |= ATTR_ARCHIVE;
        if ((st.st_mode & S_IWUSR) == 0) attributes |= ATTR_READONLY;
    } else if (statOk && S_ISDIR(st.st_mode)) {
        attributes |= ATTR_DIRECTORY;
    } else {
        // Devices, fifos, sockets and dangling links: nothing a transfer
        // should pick up by accident.
        attributes |= ATTR_SYSTEM;
    }
    return attributes;
}

FoundFile Describe(std::string name, uint8_t attributes, const struct stat& st, bool statOk) {
    FoundFile file;
    file.name = std::move(name);
    file.attributes = attributes;
    if (statOk) {
        // Directories and devices have no DOS size.
        if (S_ISREG(st.st_mode)) {
            // Larger files are capped, not wrapped: 5 GiB reports 0xFFFFFFFF, where a plain cast
            // would give 1 GiB.
            file.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
        }
        detail::DosDateTime stamp = detail::ToDosDateTime(st.st_mtim.tv_sec);
        file.date = stamp.date;
        file.time = stamp.time;
    }
    return file;
}

}  // namespace

std::optional<FoundFile> FindExactFile(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    struct stat st {};
    if (name.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Describe(name, AttributesOf(name, st, true), st, true);
}

std::vector<FoundFile> FindFiles(const std::string& pattern, uint8_t attributes) {
    std::vector<FoundFile> found;
    size_t slash = pattern.rfind('/');
    std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) return found;

    std::optional<std::string> resolved = detail::ResolveExisting(directory);
    if (!resolved) return found;
    std::unique_ptr<DIR, DirCloser> dir(opendir(resolved->c_str()));
    if (!dir) return found;

    constexpr uint8_t kOnRequest = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        std::string name(entry->d_name);
        // "." and ".." would send a recursive walk round in circles.
        if (name == "." || name == "..") continue;
        if (!detail::MatchesWildcard(namePattern, name)) continue;

        struct stat st {};
        // Flag 0 follows symbolic links, so a link takes the type and size of its target, and a
        // dangling one fails here and ends up as ATTR_SYSTEM.
        bool statOk = fstatat(dirFd, name.c_str(), &st, 0) == 0;
        uint8_t entryAttributes = AttributesOf(name, st, statOk);
        // Each of these bits the entry has must have been asked for: a hidden directory needs
        // both. Archive and read-only never keep an entry out.
        if ((entryAttributes & kOnRequest & ~attributes) != 0) continue;

        found.push_back(Describe(std::move(name), entryAttributes, st, statOk));
    }
    // readdir promises no order. The comparison is by bytes, so "B.txt" comes before "a.txt".
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    return found;
}

}  // namespace plat
