// The files named on the command line, as the module takes them. Patterns
// (shell-style, quoted so the shell left them) are expanded here, once: the
// module is handed the exact path of every file, which it opens as it is,
// so a name is never matched again (a case variant beside it, a link, a
// name holding '*'). Files may come from any directories.
#pragma once

#include <string>
#include <vector>

namespace zarvane {

class OutgoingFiles {
public:
    // Expands patterns (shell-style, quoted so the shell left them) and
    // checks every file; false with `error` saying what is wrong.
    bool Prepare(const std::vector<std::string>& arguments, std::string& error);

    // The directory the module puts before each name: the root, as the
    // names are whole paths (so no directory can be too long for the
    // host's record).
    std::string directory() const { return {}; }
    // Each file's absolute path without its leading '/'.
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace zarvane
