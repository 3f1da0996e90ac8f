#include "settings/settings.h"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/module.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/profile.h"
#include "ui/format.h"

namespace zv {

namespace {

// A key's field: a byte, a word or a text.
using Field = std::variant<uint8_t Settings::*, uint16_t Settings::*, std::string Settings::*>;

struct KeyField {
    const SettingsKey* key;
    Field field;
};

// Each key's field, in the order of the keys' table.
constexpr KeyField kKeyFields[] = {
    {&SettingsKeyNamed("CrashRecovery"), &Settings::CrashRecovery},
    {&SettingsKeyNamed("AllowOverwrite"), &Settings::AllowOverwrite},
    {&SettingsKeyNamed("KeepAborted"), &Settings::KeepAborted},
    {&SettingsKeyNamed("AckWindow"), &Settings::AckWindow},
    {&SettingsKeyNamed("DisableAck"), &Settings::DisableAck},
    {&SettingsKeyNamed("BlockSize"), &Settings::BlockSize},
    {&SettingsKeyNamed("DupeCheckList"), &Settings::DupeCheckList},
    {&SettingsKeyNamed("ErrorLogFile"), &Settings::ErrorLogFile},
    {&SettingsKeyNamed("StatusLogFile"), &Settings::StatusLogFile},
    {&SettingsKeyNamed("StampTime"), &Settings::StampTime},
    {&SettingsKeyNamed("MinimalBlocks"), &Settings::MinimalBlocks},
    {&SettingsKeyNamed("FileBuffering"), &Settings::FileBuffering},
    {&SettingsKeyNamed("ForceSettings"), &Settings::ForceSettings},
    {&SettingsKeyNamed("DisableCtlG"), &Settings::DisableCtlG},
    {&SettingsKeyNamed("BlockUpload"), &Settings::BlockUpload},
    {&SettingsKeyNamed("Debug"), &Settings::Debug},
    {&SettingsKeyNamed("CodeSubstitution"), &Settings::CodeSubstitution},
    {&SettingsKeyNamed("MaxError"), &Settings::MaxError},
    {&SettingsKeyNamed("Extensions"), &Settings::Extensions},
    {&SettingsKeyNamed("HiddenFiles"), &Settings::HiddenFiles},
    {&SettingsKeyNamed("LineName"), &Settings::LineName},
};

consteval bool EveryKeyHasItsField() {
    if (std::size(kKeyFields) != std::size(kSettingsKeys)) return false;
    for (size_t i = 0; i < std::size(kKeyFields); ++i) {
        if (kKeyFields[i].key != &kSettingsKeys[i]) return false;
        bool text = std::holds_alternative<std::string Settings::*>(kKeyFields[i].field);
        if (text != (kSettingsKeys[i].kind == SettingsKey::Kind::Text)) return false;
    }
    return true;
}
static_assert(EveryKeyHasItsField(), "one field for each settings key, in the keys' order, of the key's kind");

// An id missing from the string table gives an empty name, not a failure.
std::string Name(const Module& m, uint16_t id) {
    return plat::LoadString(m.driver.instance, id).value_or("");
}

// A number key: the profile call's reading, its low 16 bits; byte fields
// keep the low 8 bits of that. A missing text key leaves the field as it is.
void ReadKey(const Module& m, const std::string& file, const KeyField& entry, Settings& s) {
    const std::string section = Name(m, kSettingsSectionStringId);
    const std::string key = Name(m, entry.key->stringId);
    auto word = [&](unsigned fallback) {
        return static_cast<uint16_t>(plat::GetPrivateProfileInt(section, key, fallback, file));
    };
    std::visit(
        [&](auto member) {
            auto& field = s.*member;
            using Type = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<Type, std::string>) {
                if (auto value = plat::GetPrivateProfileString(section, key, file)) field = *value;
            } else {
                field = static_cast<Type>(word(field));
            }
        },
        entry.field);
}

// A number as unsigned decimal, a text as it is.
std::string WrittenValue(const Settings& s, const Field& field) {
    return std::visit(
        [&s](auto member) -> std::string {
            const auto& value = s.*member;
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
                return value;
            } else {
                return Format("%u", unsigned{value});
            }
        },
        field);
}

}  // namespace

// Cuts three characters without looking for a dot: "zv.dll" becomes "zv.INI". A path shorter than
// three characters leaves just "INI".
std::string SettingsFileName(const Module& m) {
    std::string path = plat::GetModuleFileName(m.driver.instance);
    path.resize(path.size() >= 3 ? path.size() - 3 : 0);
    return path + "INI";
}

void LoadSettings(Module& m, bool saveAfter) {
    Settings& s = m.options();
    // Everything but the error log's name goes back to its default: that
    // one keeps a value an earlier load found when the file no longer has
    // it. The line's name, like the rest, is only what this load finds: a
    // host names it for every run on such a line.
    std::string errorLog = std::move(s.ErrorLogFile);
    s = Settings{};
    s.ErrorLogFile = std::move(errorLog);
    s.ReceiveDirectory = plat::GetCurrentDirectory();

    const std::string file = SettingsFileName(m);
    for (const KeyField& entry : kKeyFields) ReadKey(m, file, entry, s);

    if (saveAfter) SaveSettings(m);
}

void SaveSettings(Module& m) {
    const Settings& s = m.options();
    std::vector<plat::ProfileEntry> entries;
    for (const KeyField& entry : kKeyFields) {
        if (entry.key->saved) entries.push_back({Name(m, entry.key->stringId), WrittenValue(s, entry.field)});
    }
    // One write for everything that changed (none when nothing did); it
    // creates the file when there is none.
    plat::WritePrivateProfileStrings(Name(m, kSettingsSectionStringId), entries, SettingsFileName(m));
}

// Window 0 with DisableAck 0 becomes 8; with DisableAck 1 it stays 0, and any other window is left
// alone. Neither LoadSettings nor SaveSettings calls this, so a loaded 0 remains until it is
// settled, and saving afterwards would store the 8.
void SettleWindow(Settings& s) {
    if (s.AckWindow == 0 && !s.DisableAck) s.AckWindow = kDefaultAckWindow;
}

}  // namespace zv
