/*
 * Turns a path whose letter case may be wrong into the spelling the file system holds. The path is
 * cut at its slashes and rebuilt from the left, each named component looked up in the directory
 * resolved so far, with an exact name preferred over a case variant. Creation falls back to
 * resolving the directory alone and keeping the new name as given. Nothing is locked or cached, so
 * an answer holds only for the moment of the lookup.
 */
#include "path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/files.h"

namespace plat::detail {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Any lstat failure, such as a directory that may not be searched, reads as absent.
bool EntryExists(const std::string& path) {
    struct stat st {};
    // lstat: a dangling link is still a name in the directory, and it must
    // win over a case variant just as any other exact name does.
    return lstat(path.c_str(), &st) == 0;
}

// `prefix` is what has been resolved so far: empty for the cwd, else it ends
// in '/'.
std::optional<std::string> MatchComponent(const std::string& prefix, const std::string& component) {
    if (EntryExists(prefix + component)) return component;

    // opendir needs the current directory spelled out. A directory that cannot be listed counts as
    // having no match.
    std::unique_ptr<DIR, DirCloser> dir(opendir(prefix.empty() ? "." : prefix.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (!EqualsIgnoreAsciiCase(name, component)) continue;
        // readdir order depends on the file system; byte order does not.
        if (!best || name < *best) best = std::string(name);
    }
    return best;
}

// Empty parts are kept, so joining the parts with '/' gives the path back: "a//b/" becomes "a",
// "", "b", "".
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

bool PassesThrough(const std::string& component) {
    return component.empty() || component == "." || component == "..";
}

}  // namespace

std::optional<std::string> ResolveExisting(const std::string& path) {
    if (path.empty()) return std::nullopt;
    bool absolute = path.front() == '/';
    std::vector<std::string> parts = SplitComponents(absolute ? path.substr(1) : path);

    std::string resolved = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string name;
        if (PassesThrough(part)) {
            name = part;
        } else {
            std::optional<std::string> match = MatchComponent(resolved, part);
            if (!match) return std::nullopt;
            name = std::move(*match);
        }
        resolved += name;
        // The slash is added before the next lookup, as MatchComponent expects of its prefix. None
        // follows the last part, but a trailing slash in the path survives through its empty last
        // part and makes the final check demand a directory.
        if (i + 1 < parts.size()) resolved += '/';
    }
    // "." and ".." were taken on trust; the whole path must still exist.
    if (!EntryExists(resolved)) return std::nullopt;
    return resolved;
}

std::string ResolveForCreate(const std::string& path) {
    if (std::optional<std::string> existing = ResolveExisting(path)) return *existing;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    // The slash stays on, so "/new.ini" looks up "/" and not an empty path, which would be
    // refused. With an existing "conf", "Conf/New.ini" becomes "conf/New.ini".
    std::string directory = path.substr(0, slash + 1);
    std::optional<std::string> resolvedDirectory = ResolveExisting(directory);
    if (!resolvedDirectory) return path;
    std::string result = *resolvedDirectory;
    if (result.back() != '/') result += '/';
    return result + path.substr(slash + 1);
}

// Reads from the listing's current position to its end and neither rewinds nor closes it; both are
// left to the caller.
std::optional<std::string> OtherCaseInListing(DIR* listing, std::string_view name) {
    std::optional<std::string> first;
    while (const dirent* entry = readdir(listing)) {
        std::string_view other(entry->d_name);
        if (other == name || !EqualsIgnoreAsciiCase(other, name)) continue;
        if (!first || other < *first) first = std::string(other);
    }
    return first;
}

}  // namespace plat::detail

namespace plat {

std::optional<std::string> ResolveExistingPath(const std::string& path) {
    return detail::ResolveExisting(path);
}

}  // namespace plat
