// The files named on the command line, as the module takes them. Patterns
// (shell-style, quoted so the shell left them) are expanded here, once: the
// module is handed the exact path of every file, which it opens as it is,
// so a name is never matched again (a case variant beside it, a link, a
// name holding '*'). Files may come from any directories.
//
// A directory named with `recursive` is sent as a tree: every file and
// directory below it, each named to the module as the directory's parent,
// "/./" and the path from there ("home/me/./project/src/main.c"), so the
// module knows which part is the path the remote recreates. Directories
// come after what they hold, so a mode that forbids writing is set last.
#pragma once

#include <string>
#include <vector>

namespace zarvane {

class OutgoingFiles {
public:
    // Expands patterns (shell-style, quoted so the shell left them) and
    // checks every file; false with `error` saying what is wrong.
    // With `recursive`, a directory is sent as a tree; with `hidden` the
    // tree takes names beginning with a dot too.
    bool Prepare(const std::vector<std::string>& arguments, std::string& error, bool recursive = false,
                 bool hidden = false);

    // Each file's absolute path without its leading '/' (a tree's entries
    // with the "/./" mark): with no upload directory the module puts the
    // root before each, so no directory can be too long for the host's
    // record.
    const std::vector<std::string>& names() const { return names_; }
    // How many of the names are directories of trees.
    size_t directories() const { return directories_; }
    // What the trees left out, in one line ("left out: 2 hidden, 1 link;
    // --hidden takes hidden ones"); empty when nothing was.
    std::string LeftOut() const;

private:
    // Entries of trees not sent: names beginning with a dot (without
    // `hidden`; a hidden directory counts once, with all it holds),
    // symbolic links, and what is neither file nor directory.
    struct Skipped {
        size_t hidden = 0;
        size_t links = 0;
        size_t special = 0;
    };
    bool WalkTree(const std::string& directory, const std::string& prefix, bool hidden, std::string& error);
    std::vector<std::string> names_;
    size_t directories_ = 0;
    Skipped skipped_;
};

}  // namespace zarvane
