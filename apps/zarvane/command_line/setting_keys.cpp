#include "command_line/setting_keys.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zarvane {

namespace {

// The dialog offers these four block sizes and shows any other as one of
// them, which its OK then saves: only they are taken, so a size set here
// is the size the dialog shows.
constexpr std::array<long, 4> kBlockSizes = {256, 1024, 2048, 4096};

// The window is at most 1000 blocks: the transmitter compares it as a
// signed 16-bit count, and no line needs more. 0 is what the dialog saves
// along with DisableAck=1 for full streaming.
constexpr SettingKey kKeys[] = {
    {"CrashRecovery", "0", "0 or 1", 0, 1, {}},
    {"AllowOverwrite", "0", "0 or 1", 0, 1, {}},
    {"KeepAborted", "0", "0 or 1", 0, 1, {}},
    {"AckWindow", "8", "0 to 1000", 0, 1000, {}},
    {"DisableAck", "0", "0 or 1", 0, 1, {}},
    {"BlockSize", "1024", "256, 1024, 2048 or 4096", 256, 4096, kBlockSizes},
    {"DupeCheckList", "", "", 1, 0, {}},
    {"ErrorLogFile", "", "", 1, 0, {}},
    {"StatusLogFile", "", "", 1, 0, {}},
    {"StampTime", "1", "0 or 1", 0, 1, {}},
    {"MinimalBlocks", "0", "0 or 1", 0, 1, {}},
    {"FileBuffering", "1", "0 or 1", 0, 1, {}},
    {"ForceSettings", "0", "0 or 1", 0, 1, {}},
    {"DisableCtlG", "0", "0 or 1", 0, 1, {}},
    {"BlockUpload", "0", "0 or 1", 0, 1, {}},
    {"Debug", "0", "0 to 3", 0, 3, {}},
    {"CodeSubstitution", "1", "0 or 1", 0, 1, {}},
    {"MaxError", "20", "1 to 255", 1, 255, {}},
    {"Extensions", "1", "0 or 1", 0, 1, {}},
};

bool Takes(const SettingKey& key, const std::string& value) {
    if (key.low > key.high) return value.find_first_of("\r\n") == std::string::npos;
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) return false;
    long number = std::stol(value);
    if (!key.only.empty()) return std::ranges::find(key.only, number) != key.only.end();
    return number >= key.low && number <= key.high;
}

}  // namespace

std::span<const SettingKey> SettingKeys() { return kKeys; }

const SettingKey* FindSettingKey(std::string_view name) {
    for (const SettingKey& key : kKeys) {
        if (name.size() == std::strlen(key.name) && strncasecmp(name.data(), key.name, name.size()) == 0) return &key;
    }
    return nullptr;
}

std::string SettingValueProblem(const SettingKey& key, const std::string& value) {
    if (Takes(key, value)) return {};
    if (key.low > key.high) return std::string(key.name) + " cannot hold a line break";
    return std::string(key.name) + " takes " + key.accepts + ", not '" + value + "'";
}

}  // namespace zarvane
