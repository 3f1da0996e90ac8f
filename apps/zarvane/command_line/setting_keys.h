// The keys of the profile's settings a user may set, from the module's
// table of keys. `zarvane settings --set` and the per-run choices of a
// transfer check their values here, so what the command line accepts is
// what the settings dialog can show and what the README says.
#pragma once

#include <string>
#include <string_view>

#include "zarvane/settings_keys.h"

namespace zarvane {

// The key the module writes back of that name, whatever its case; null
// when there is none.
const zv::SettingsKey* FindSettingKey(std::string_view name);
// The values `key` takes in words, for the help: a text key's is a path.
std::string SettingValuesInWords(const zv::SettingsKey& key);
// Empty when `key` takes `value`; else a message naming the key and what it takes.
std::string SettingValueProblem(const zv::SettingsKey& key, const std::string& value);

}  // namespace zarvane
