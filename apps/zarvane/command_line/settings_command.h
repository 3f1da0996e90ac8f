// `zarvane settings`: shows the profile's settings, or sets some of them
// in its zarvane.INI, each checked against what the module accepts.
#pragma once

#include <string>
#include <vector>

namespace zarvane {

// 0 on success; 3 with a message for an unknown key, a missing value or a
// value the key does not take.
int SettingsCommand(const std::string& profileDir, const std::vector<std::string>& assignments);

}  // namespace zarvane
