#include "command_line/settings_command.h"

#include <cstdio>
#include <filesystem>

#include "transfer_loop/module_loader.h"
#include "platform/profile.h"
#include "shown_text.h"

namespace zarvane {

namespace {

struct Key {
    const char* name;
    const char* fallback;    // the module's default
    long low, high;          // accepted range; low > high: any text without line breaks
};

// The eighteen keys the module keeps, in the order it writes them.
constexpr Key kKeys[] = {
    {"CrashRecovery", "0", 0, 1},   {"AllowOverwrite", "0", 0, 1}, {"KeepAborted", "0", 0, 1},
    {"AckWindow", "8", 1, 1000},    {"DisableAck", "0", 0, 1},     {"BlockSize", "1024", 64, 4096},
    {"DupeCheckList", "", 1, 0},    {"ErrorLogFile", "", 1, 0},    {"StatusLogFile", "", 1, 0},
    {"StampTime", "1", 0, 1},       {"MinimalBlocks", "0", 0, 1},  {"FileBuffering", "1", 0, 1},
    {"ForceSettings", "0", 0, 1},   {"DisableCtlG", "0", 0, 1},    {"BlockUpload", "0", 0, 1},
    {"Debug", "0", 0, 3},           {"CodeSubstitution", "1", 0, 1}, {"MaxError", "20", 1, 255},
};

const Key* Find(const std::string& name) {
    for (const Key& key : kKeys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

bool Valid(const Key& key, const std::string& value) {
    if (key.low > key.high) return value.find_first_of("\r\n") == std::string::npos;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) return false;
    long number = std::stol(value);
    return number >= key.low && number <= key.high;
}

}  // namespace

int SettingsCommand(const std::string& profileDir, const std::vector<std::string>& assignments) {
    std::string ini = profileDir + "/zarvane.INI";
    for (const std::string& assignment : assignments) {
        size_t eq = assignment.find('=');
        const Key* key = eq == std::string::npos ? nullptr : Find(assignment.substr(0, eq));
        if (!key) {
            std::fprintf(stderr, "zarvane: unknown setting '%s' (keys: see `zarvane settings`)\n",
                         assignment.substr(0, eq).c_str());
            return 3;
        }
        std::string value = assignment.substr(eq + 1);
        if (!Valid(*key, value)) {
            if (key->low > key->high) std::fprintf(stderr, "zarvane: %s cannot hold a line break\n", key->name);
            else std::fprintf(stderr, "zarvane: %s takes %ld to %ld, not '%s'\n", key->name, key->low, key->high,
                              value.c_str());
            return 3;
        }
    }
    // The profile is made as a transfer would make it, link and all, so
    // the INI written here is the one the module reads.
    std::string error;
    if (LinkProfile(profileDir, error).empty()) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    for (const std::string& assignment : assignments) {
        size_t eq = assignment.find('=');
        if (!plat::WritePrivateProfileString("Settings", assignment.substr(0, eq), assignment.substr(eq + 1), ini)) {
            std::fprintf(stderr, "zarvane: cannot write %s\n", ini.c_str());
            return 3;
        }
    }
    for (const Key& key : kKeys) {
        std::string value = plat::GetPrivateProfileString("Settings", key.name, ini).value_or(key.fallback);
        // Anyone may have edited the file: its values are shown, not obeyed.
        std::printf("%s=%s\n", key.name, ShownText(value).c_str());
    }
    return 0;
}

}  // namespace zarvane
