// What a stat call found, in the layer's own terms: shared by the calls
// that look at a name in an open directory and those that look at a path.
#pragma once

#include <sys/stat.h>

#include "platform/files.h"

namespace plat::detail {

inline FileIdentity IdentityFrom(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

inline EntryKind KindFrom(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return EntryKind::Other;
}

inline PathFacts FactsFrom(const struct stat& st) {
    PathFacts facts;
    facts.kind = KindFrom(st);
    if (facts.kind == EntryKind::File) facts.size = static_cast<uint64_t>(st.st_size);
    facts.identity = IdentityFrom(st);
    return facts;
}

}  // namespace plat::detail
