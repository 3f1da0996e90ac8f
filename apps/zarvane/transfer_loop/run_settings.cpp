/*
 * Builds a temporary INI from the profile's bytes with the choices written over them, and hands
 * back its path ending in "dlp" instead of "INI"; RemoveRunSettings swaps the ending back to find
 * the file, so it needs that string unchanged.
 */
#include "transfer_loop/run_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zarvane {

namespace fs = std::filesystem;

namespace {

constexpr char kIniSuffix[] = ".INI";

// Needs at least three characters: "run.dlp" becomes "run.INI".
std::string IniOf(const std::string& instanceName) {
    return instanceName.substr(0, instanceName.size() - 3) + "INI";
}

}  // namespace

std::string MakeRunSettings(const std::string& profileIni, const std::vector<plat::ProfileEntry>& choices,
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
    std::string copy = (fs::temp_directory_path(ec) / "zarvane-run-XXXXXX").string() + kIniSuffix;
    // The X's are replaced inside `copy` itself, which holds the real path from here on; the
    // length given keeps the suffix out of the pattern.
    int fd = mkstemps(copy.data(), static_cast<int>(std::strlen(kIniSuffix)));
    if (fd < 0) {
        error = "cannot make the settings of this run in " + fs::temp_directory_path(ec).string() + ": " +
                std::strerror(errno);
        return {};
    }
    bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close comes first in the condition, so the descriptor is released even after a short write.
    written = close(fd) == 0 && written;
    if (!written || !plat::WritePrivateProfileStrings("Settings", choices, copy)) {
        error = "cannot write the settings of this run to " + copy;
        unlink(copy.c_str());
        return {};
    }
    return copy.substr(0, copy.size() - 3) + "dlp";
}

void RemoveRunSettings(const std::string& instanceName) {
    if (!instanceName.empty()) unlink(IniOf(instanceName).c_str());
}

}  // namespace zarvane
