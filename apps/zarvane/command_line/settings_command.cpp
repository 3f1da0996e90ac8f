#include "command_line/settings_command.h"

#include <cstdio>

#include "command_line/setting_keys.h"
#include "platform/profile.h"
#include "shown_text.h"
#include "module_loading/module_loader.h"

namespace zarvane {

int SettingsCommand(const std::string& profileDir, const std::vector<std::string>& assignments) {
    std::string ini = profileDir + "/zarvane.INI";
    // Every assignment is checked before any is written; keys are written
    // under the module's own spelling, whatever case they were given in.
    std::vector<plat::ProfileEntry> entries;
    for (const std::string& assignment : assignments) {
        size_t eq = assignment.find('=');
        std::string name = assignment.substr(0, eq);
        const zv::SettingsKey* key = FindSettingKey(name);
        if (!key) {
            std::fprintf(stderr, "zarvane: unknown setting '%s' (keys: see `zarvane settings`)\n", name.c_str());
            return 3;
        }
        if (eq == std::string::npos) {
            std::fprintf(stderr, "zarvane: --set %s: the value is missing (%s=VALUE)\n", name.c_str(), key->name);
            return 3;
        }
        std::string value = assignment.substr(eq + 1);
        if (std::string problem = SettingValueProblem(*key, value); !problem.empty()) {
            std::fprintf(stderr, "zarvane: %s\n", problem.c_str());
            return 3;
        }
        entries.push_back({key->name, value});
    }
    // The profile is made as a transfer would make it, link and all, so
    // the INI written here is the one the module reads.
    std::string error;
    if (LinkProfile(profileDir, error).empty()) {
        std::fprintf(stderr, "zarvane: %s\n", error.c_str());
        return 3;
    }
    if (!entries.empty() && !plat::WritePrivateProfileStrings(zv::kSettingsSection, entries, ini)) {
        std::fprintf(stderr, "zarvane: cannot write %s\n", ini.c_str());
        return 3;
    }
    for (const zv::SettingsKey& key : zv::kSavedSettingsKeys) {
        std::string value =
            plat::GetPrivateProfileString(zv::kSettingsSection, key.name, ini).value_or(zv::SettingsKeyDefaultText(key));
        // Anyone may have edited the file: its values are shown, not obeyed.
        std::printf("%s=%s\n", key.name, ShownText(value).c_str());
    }
    return 0;
}

}  // namespace zarvane
