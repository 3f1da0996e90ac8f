// Where an entry of a directory tree the remote sends goes: below the
// download directory, at the path the remote names, and nowhere else.
//
// Each component is checked as a single real name is (CheckName: strict
// UTF-8, no control characters, nothing that reorders the text, at most 255
// bytes), a leading dot passing only when HiddenFiles is set, and "..", "."
// and empty components are refused outright, as is an absolute path.
// The directories on the way are walked from the download directory one
// at a time without following any symbolic link (missing ones are made),
// so a link placed there, at any depth, never leads the remote's data out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zv {

struct Module;

// The checked components of the remote's relative path; nullopt with `why`
// when a component may not be taken.
std::optional<std::vector<std::string>> TreeComponents(const Module& m, const std::string& path, std::string& why);

// The directory a tree entry goes into, open, and its name there. Owns the
// handle.
class TreeSpot {
public:
    TreeSpot() = default;
    TreeSpot(plat::HFILE directory, std::string leaf, std::string shown);
    TreeSpot(TreeSpot&& other) noexcept;
    TreeSpot& operator=(TreeSpot&& other) noexcept;
    TreeSpot(const TreeSpot&) = delete;
    TreeSpot& operator=(const TreeSpot&) = delete;
    ~TreeSpot();

    plat::HFILE directory() const { return directory_; }
    const std::string& leaf() const { return leaf_; }
    // The path as shown and logged: the download directory and the path.
    const std::string& shown() const { return shown_; }

private:
    plat::HFILE directory_ = plat::HFILE_ERROR;
    std::string leaf_;
    std::string shown_;
};

// The spot of a file entry at `components` (its parent directories made
// when missing); nullopt with `why` when the walk meets a link, a file or
// anything it cannot pass.
std::optional<TreeSpot> PlaceTreeFile(const Module& m, const std::vector<std::string>& components, std::string& why);
// Makes the directory entry at `components` (and those above it) and gives
// it `mode` (permission bits only); false with `why` when it cannot.
bool MakeTreeDirectory(const Module& m, const std::vector<std::string>& components, uint32_t mode, std::string& why);

}  // namespace zv
