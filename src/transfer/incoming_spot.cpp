/*
 * Keeps a place to write as an open directory handle, the file's name in it and the path shown for
 * it, and finds that place for a file received flat. A spot owns its handle and closes it on
 * destruction or when another spot is moved in; Duplicate makes a second owner. The shown path has
 * to end in the leaf, since ShownWith and Rename swap the name by its length.
 */
#include "transfer/incoming_spot.h"

#include <utility>

#include "host/module.h"
#include "platform/file_error.h"
#include "platform/files.h"

namespace zv {

IncomingSpot::IncomingSpot(plat::HFILE directory, std::string leaf, std::string shown)
    : directory_(directory), leaf_(std::move(leaf)), shown_(std::move(shown)) {}

// The source is left with HFILE_ERROR, so its destructor closes nothing and the handle keeps a
// single owner.
IncomingSpot::IncomingSpot(IncomingSpot&& other) noexcept
    : directory_(std::exchange(other.directory_, plat::HFILE_ERROR)),
      leaf_(std::move(other.leaf_)),
      shown_(std::move(other.shown_)) {}

IncomingSpot& IncomingSpot::operator=(IncomingSpot&& other) noexcept {
    // Moving a spot into itself would otherwise close the handle it goes on using.
    if (this != &other) {
        if (directory_ > 0) plat::_lclose(directory_);
        directory_ = std::exchange(other.directory_, plat::HFILE_ERROR);
        leaf_ = std::move(other.leaf_);
        shown_ = std::move(other.shown_);
    }
    return *this;
}

IncomingSpot::~IncomingSpot() {
    if (directory_ > 0) plat::_lclose(directory_);
}

std::optional<IncomingSpot> IncomingSpot::Duplicate() const {
    plat::HFILE copy = plat::DuplicateHandle(directory_);
    if (copy <= 0) return std::nullopt;
    return IncomingSpot(copy, leaf_, shown_);
}

std::string IncomingSpot::ShownWith(const std::string& leaf) const {
    // '/in/a.txt' with leaf 'a.txt' keeps 9 - 5 = 4 characters, '/in/', before the new name.
    return shown_.substr(0, shown_.size() - leaf_.size()) + leaf;
}

void IncomingSpot::Rename(const std::string& leaf) {
    // Goes first, because ShownWith measures the old leaf_.
    shown_ = ShownWith(leaf);
    leaf_ = leaf;
}

std::string JoinPath(const std::string& base, const std::vector<std::string>& components) {
    std::string path = base;
    for (const std::string& component : components) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

namespace {

// True when the path names a directory; a trailing separator is removed.
bool IsDirectoryPath(std::string& path) {
    // Roots return before the separator is cut: '/' would become an empty path.
    if (path.empty() || path == "/" || path == "\\") return true;
    if (path.size() >= 3 && path.compare(1, 2, ":\\") == 0) return true;
    if (path.back() == ':') return true;
    if (path.back() == '/' || path.back() == '\\') path.pop_back();
    return plat::IsDirectory(path);
}

}  // namespace

std::optional<IncomingSpot> PlaceFlatFile(const Module& m, const std::string& leaf, std::string& why) {
    std::string directory = m.options().ReceiveDirectory;
    std::string name = leaf;
    std::string shown;
    if (IsDirectoryPath(directory)) {
        shown = JoinPath(directory, {leaf});
    } else {
        // The download directory names the file itself.
        shown = directory;
        size_t slash = directory.rfind('/');
        name = slash == std::string::npos ? directory : directory.substr(slash + 1);
        // '/in/x.bin' splits into '/in' and 'x.bin'; '/x.bin' keeps its slash as the directory; a
        // bare 'x.bin' leaves the directory empty.
        directory = slash == std::string::npos ? std::string() : directory.substr(0, slash == 0 ? 1 : slash);
    }
    plat::HFILE handle = plat::OpenDirectoryBeneath(directory, {}, false);
    if (handle <= 0) {
        why = plat::LastFileError();
        return std::nullopt;
    }
    return IncomingSpot(handle, name, shown);
}

}  // namespace zv
