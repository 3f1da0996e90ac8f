// The files named on the command line, as the module takes them: one
// directory put before every name. Names and quoted patterns may come from
// any directories; when they do not share one, the files are linked into a
// private staging directory that lives as long as this object.
#pragma once

#include <string>
#include <vector>

namespace zarvane {

class OutgoingFiles {
public:
    OutgoingFiles() = default;
    ~OutgoingFiles();
    OutgoingFiles(const OutgoingFiles&) = delete;
    OutgoingFiles& operator=(const OutgoingFiles&) = delete;

    // Expands patterns (shell-style, quoted so the shell left them) and
    // checks every file; false with `error` saying what is wrong.
    bool Prepare(const std::vector<std::string>& arguments, std::string& error);

    const std::string& directory() const { return directory_; }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::string directory_;
    std::vector<std::string> names_;
    std::string staging_;
};

}  // namespace zarvane
