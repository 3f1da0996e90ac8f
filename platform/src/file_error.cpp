/*
 * Turns the current errno into a short phrase for the user, falling back to strerror; call it
 * straight after the failure, before another call overwrites errno.
 */
#include "platform/file_error.h"

#include <cerrno>
#include <cstring>

namespace plat {

std::string LastFileError() {
    switch (errno) {
        case ELOOP: return "it is a symbolic link";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "read-only file system";
        case ENOSPC:
        case EDQUOT: return "no space left";
        case EISDIR: return "it is a directory";
        case EFBIG: return "file too large for this file system";
        default: return std::strerror(errno);
    }
}

}  // namespace plat
