// A scratch directory under /tmp for one test, removed afterwards, with the
// small file helpers the tests share.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zv::test {

class TempDir {
public:
    TempDir() {
        std::string templ = "/tmp/zarvane-test-XXXXXX";
        // mkdtemp replaces the six X's in place, so templ holds the real name only after the call
        // has succeeded.
        if (mkdtemp(templ.data()) != nullptr) path_ = templ;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Switches the cwd for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path) {
        std::error_code ignored;
        // Saved before the switch. The cwd belongs to the whole process, so nested objects must
        // end in reverse order.
        previous_ = std::filesystem::current_path(ignored);
        std::filesystem::current_path(path, ignored);
    }
    ~CurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace zv::test
