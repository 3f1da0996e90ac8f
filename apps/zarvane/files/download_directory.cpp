/*
 * Settles where received files go and proves that files can be created there.
 * UserDownloadDirectory picks a path from the environment, creates it if needed and hands it to
 * CheckDownloadDirectory; SharedDirectoryWarning stands apart and only reports on permissions.
 */
#include "files/download_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zarvane {

namespace fs = std::filesystem;

bool CheckDownloadDirectory(const std::string& dir, std::string& absolute, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "download directory '" + dir + "' does not exist";
        return false;
    }
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    // Trying is the only sure test: permissions, a read-only mount and
    // root's rights all have their say.
    std::string probe = (path / ".zarvane-write-test-XXXXXX").string();
    // mkstemp writes the name it chose over the X's in the buffer, so the unlink below removes the
    // very file made here.
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        error = "download directory '" + dir + "' is not writable";
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    absolute = path.string();
    // The size test keeps the root directory as "/", while "/srv/in/" becomes "/srv/in".
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return true;
}

std::string SharedDirectoryWarning(const std::string& dir) {
    struct stat st {};
    // A directory that cannot be examined gives no warning.
    if (stat(dir.c_str(), &st) != 0) return {};
    bool others = (st.st_mode & S_IWOTH) != 0;
    bool group = (st.st_mode & S_IWGRP) != 0 && st.st_gid != getegid();
    if (!others && !group) return {};
    return "warning: other users can create files in the download directory " + dir +
           " (what they place there is never written into: an incoming file of such a name is refused)";
}

bool UserDownloadDirectory(std::string& path, std::string& error) {
    // An empty or relative XDG_DOWNLOAD_DIR counts as unset.
    const char* xdg = std::getenv("XDG_DOWNLOAD_DIR");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        path = xdg;
    } else if (home && home[0] == '/') {
        path = std::string(home) + "/Downloads";
    } else {
        error = "no download directory: neither XDG_DOWNLOAD_DIR nor HOME is set";
        return false;
    }
    // Makes the last component only, so a missing parent is an error. EEXIST also covers a plain
    // file of that name, which the check below then rejects.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the download directory " + path + ": " + std::strerror(errno);
        return false;
    }
    // One string serves as input and output: the check assigns the output only after its last read
    // of the input.
    return CheckDownloadDirectory(path, path, error);
}

}  // namespace zarvane
