// Where an incoming file lives: the directory a walk from the download
// directory reached, held open, and the file's name in it.
//
// From the walk on, the open directory and the name are the file's
// identity. Every later step (create, open, keep aside under another name,
// remove, set mode and time) is made relative to that handle, never
// through a path that the system would resolve again: a directory on the
// way swapped for a link in the meantime leads nowhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/beneath.h"

namespace zv {

struct Module;

class IncomingSpot {
public:
    IncomingSpot() = default;
    IncomingSpot(plat::HFILE directory, std::string leaf, std::string shown);
    IncomingSpot(IncomingSpot&& other) noexcept;
    IncomingSpot& operator=(IncomingSpot&& other) noexcept;
    IncomingSpot(const IncomingSpot&) = delete;
    IncomingSpot& operator=(const IncomingSpot&) = delete;
    ~IncomingSpot();

    plat::HFILE directory() const { return directory_; }
    const std::string& leaf() const { return leaf_; }
    // The path as shown and logged: the download directory and the path.
    const std::string& shown() const { return shown_; }
    // The same place on a handle of its own; nullopt when none is left.
    std::optional<IncomingSpot> Duplicate() const;
    // The shown path of another name in the same directory.
    std::string ShownWith(const std::string& leaf) const;
    // The file goes under another name in the same directory.
    void Rename(const std::string& leaf);

private:
    plat::HFILE directory_ = plat::HFILE_ERROR;
    std::string leaf_;
    std::string shown_;
};

// `base` and the components after it, one '/' between each: the path of an
// incoming file or directory as shown and logged.
std::string JoinPath(const std::string& base, const std::vector<std::string>& components);

// The spot of a file received flat, under `leaf` in the download directory
// (or, where the download directory names a file, that file); nullopt with
// `why` when the directory cannot be opened.
std::optional<IncomingSpot> PlaceFlatFile(const Module& m, const std::string& leaf, std::string& why);

}  // namespace zv
