#include "module_loading/run_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "zarvane/settings_keys.h"

namespace zarvane {

namespace fs = std::filesystem;

namespace {

constexpr char kRunPrefix[] = "run-";
// The module's name inside the copy's directory; its INI is the copy.
constexpr char kInstanceLeaf[] = "zarvane.dlp";
constexpr char kIniLeaf[] = "zarvane.INI";

// The directory, open and locked; -1 when it is gone or another run holds it.
int LockDirectory(const fs::path& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // Locked by a run that has since removed it: an empty name, not a copy.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The copies whose runs are gone: nobody holds their lock.
void RemoveAbandonedCopies(const fs::path& profileDir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(profileDir, ec)) {
        if (entry.path().filename().string().rfind(kRunPrefix, 0) != 0) continue;
        int fd = LockDirectory(entry.path());
        if (fd < 0) continue;
        fs::remove_all(entry.path(), ec);
        close(fd);
    }
}

}  // namespace

RunSettings MakeRunSettings(const std::string& profileIni, const std::vector<plat::ProfileEntry>& choices,
                            std::string& error) {
    std::string bytes;
    std::error_code ec;
    if (fs::exists(profileIni, ec)) {
        std::ifstream in(profileIni, std::ios::binary);
        if (!in) {
            error = "cannot read " + profileIni + ": " + std::strerror(errno);
            return {};
        }
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path profileDir = fs::path(profileIni).parent_path();
    RemoveAbandonedCopies(profileDir);
    RunSettings settings;
    std::string directory;
    // Another run's sweep may take a directory between its making and its
    // locking: then it is gone, and a new one is made.
    for (int attempt = 0; attempt < 5 && settings.lock < 0; ++attempt) {
        directory = (profileDir / kRunPrefix).string() + "XXXXXX";
        if (!mkdtemp(directory.data())) {
            error = "cannot make the settings of this run in " + profileDir.string() + ": " + std::strerror(errno);
            return {};
        }
        settings.lock = LockDirectory(directory);
    }
    if (settings.lock < 0) {
        error = "cannot keep the settings of this run in " + profileDir.string();
        return {};
    }
    const std::string copy = (fs::path(directory) / kIniLeaf).string();
    int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) written = close(fd) == 0 && written;
    settings.instanceName = (fs::path(directory) / kInstanceLeaf).string();
    if (!written || !plat::WritePrivateProfileStrings(zv::kSettingsSection, choices, copy)) {
        error = "cannot write the settings of this run to " + copy;
        RemoveRunSettings(settings);
        return {};
    }
    return settings;
}

void RemoveRunSettings(RunSettings& settings) {
    if (!settings.instanceName.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(settings.instanceName).parent_path(), ec);
    }
    if (settings.lock >= 0) close(settings.lock);
    settings = RunSettings{};
}

}  // namespace zarvane
