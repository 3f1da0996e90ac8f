/*
 * Finds a setting in the module's key table by name, ignoring case, and words what a key takes or
 * why it refuses a value. The table's own checks decide; this code only phrases their answer.
 */
#include "command_line/setting_keys.h"

#include <strings.h>

#include <cstring>

namespace zarvane {

const zv::SettingsKey* FindSettingKey(std::string_view name) {
    for (const zv::SettingsKey& key : zv::kSavedSettingsKeys) {
        // Equal lengths are required first, so the bounded comparison cannot accept a mere prefix
        // of a key's name.
        if (name.size() == std::strlen(key.name) && strncasecmp(name.data(), key.name, name.size()) == 0) return &key;
    }
    return nullptr;
}

std::string SettingValuesInWords(const zv::SettingsKey& key) {
    return key.kind == zv::SettingsKey::Kind::Text ? "a path" : zv::SettingsKeyValuesInWords(key);
}

std::string SettingValueProblem(const zv::SettingsKey& key, const std::string& value) {
    if (zv::SettingsKeyTakes(key, value)) return {};
    if (key.kind == zv::SettingsKey::Kind::Text) return std::string(key.name) + " cannot hold a line break";
    return std::string(key.name) + " takes " + zv::SettingsKeyValuesInWords(key) + ", not '" + value + "'";
}

}  // namespace zarvane
