#include "files/outgoing_files.h"

#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>

namespace zarvane {

namespace fs = std::filesystem;

namespace {

// Every path the shell-style pattern matches, sorted; nothing when none.
std::vector<std::string> Glob(const std::string& pattern) {
    std::vector<std::string> paths;
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    return paths;
}

bool Expand(const std::string& argument, std::vector<fs::path>& files, std::string& error) {
    if (argument.find_first_of("*?[") == std::string::npos) {
        files.emplace_back(argument);
        return true;
    }
    std::vector<std::string> paths = Glob(argument);
    // An extension of "*" takes names without one too, as DOS users
    // expect: "*.*" is every file, "README.*" finds README.
    if (argument.ends_with(".*")) {
        std::vector<std::string> more = Glob(argument.substr(0, argument.size() - 2));
        std::vector<std::string> all;
        std::sort(paths.begin(), paths.end());
        std::sort(more.begin(), more.end());
        std::set_union(paths.begin(), paths.end(), more.begin(), more.end(), std::back_inserter(all));
        paths = std::move(all);
    }
    // A pattern picks files: the directories and devices it also matches
    // are left out, as a directory search for files leaves them.
    size_t before = files.size();
    std::error_code ec;
    for (const std::string& path : paths) {
        if (fs::is_regular_file(path, ec)) files.emplace_back(path);
    }
    if (files.size() == before) error = "no file matches " + argument;
    return files.size() > before;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "1 link", "2 links".
std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// A tree's entries below `directory`, each as `prefix` and its path from
// the tree's parent; files sorted by name, a directory after its contents.
bool OutgoingFiles::WalkTree(const std::string& directory, const std::string& prefix, bool hidden,
                             std::string& error) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        error = "cannot read the directory " + directory + ": " + ec.message();
        return false;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (!hidden && name.front() == '.') {
            ++skipped_.hidden;
            continue;
        }
        std::string below = prefix + "/" + name;
        // A link inside the tree is not followed: it could lead anywhere,
        // the tree itself included.
        if (entry.is_symlink(ec)) {
            ++skipped_.links;
        } else if (entry.is_directory(ec)) {
            if (!WalkTree(entry.path().string(), below, hidden, error)) return false;
        } else if (entry.is_regular_file(ec)) {
            if (access(entry.path().c_str(), R_OK) != 0) {
                error = "cannot read " + entry.path().string() + ": " + std::strerror(errno);
                return false;
            }
            names_.push_back(below.substr(1));
        } else {
            ++skipped_.special;
        }
    }
    names_.push_back(prefix.substr(1));
    ++directories_;
    return true;
}

std::string OutgoingFiles::LeftOut() const {
    std::vector<std::string> parts;
    if (skipped_.hidden != 0) parts.push_back(std::to_string(skipped_.hidden) + " hidden");
    if (skipped_.links != 0) parts.push_back(Counted(skipped_.links, "link", "links"));
    if (skipped_.special != 0) parts.push_back(Counted(skipped_.special, "special file", "special files"));
    if (parts.empty()) return {};
    std::string text = "left out: ";
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    if (skipped_.hidden != 0) text += "; --hidden takes hidden ones";
    return text;
}

bool OutgoingFiles::Prepare(const std::vector<std::string>& arguments, std::string& error, bool recursive,
                            bool hidden) {
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        if (!Expand(argument, files, error)) return false;
    }
    std::error_code ec;
    // Names travel upper-cased, so two files whose names differ only in
    // case would arrive as one.
    std::map<std::string, fs::path> byName;
    for (const fs::path& file : files) {
        if (fs::is_directory(file, ec)) {
            std::string given = file.string();
            while (given.size() > 1 && given.back() == '/') given.pop_back();
            if (!recursive) {
                error = "'" + given + "' is a directory: send '" + given + "/*' for the files in it, or -r " + given +
                        " for the whole tree";
                return false;
            }
            fs::path tree = fs::absolute(given, ec).lexically_normal();
            if (tree.filename().empty() || tree == tree.root_path()) {
                error = "'" + given + "' has no name to send the tree under";
                return false;
            }
            // The tree arrives as a directory of its name, beside the
            // batch's files.
            auto [at, added] = byName.emplace(Upper(tree.filename().string()), tree);
            if (!added && at->second != tree) {
                error = "two entries named " + tree.filename().string() + " in one batch: " + at->second.string() +
                        " and " + tree.string();
                return false;
            }
            if (!added) continue;
            std::string prefix = tree.parent_path().string();
            if (prefix.size() > 1) prefix += "/";
            std::string marked = prefix + "./" + tree.filename().string();
            if (!WalkTree(tree.string(), marked, hidden, error)) return false;
            continue;
        }
        if (!fs::is_regular_file(file, ec)) {
            error = (fs::exists(file, ec) ? "not a regular file: " : "no such file: ") + file.string();
            return false;
        }
        // Found now, named as given, rather than once the line is open.
        if (access(file.c_str(), R_OK) != 0) {
            error = "cannot read " + file.string() + ": " + std::strerror(errno);
            return false;
        }
        fs::path path = fs::absolute(file, ec).lexically_normal();
        auto [at, added] = byName.emplace(Upper(path.filename().string()), path);
        if (!added) {
            if (at->second == path) continue;
            error = "two files named " + path.filename().string() + " in one batch: " + at->second.string() +
                    " and " + path.string();
            return false;
        }
        // The module puts the directory and a '/' before each name: with
        // the root as the directory, a name is the whole path.
        names_.push_back(path.string().substr(1));
    }
    return true;
}

}  // namespace zarvane
