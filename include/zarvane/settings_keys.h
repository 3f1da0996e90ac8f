// The keys of the module's settings, in section "Settings" of its INI file
// beside the module: the one table that the module's string table, its
// load and save, and a host's `settings` command and per-run choices are
// all built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zv {

// The section's name, and its id in the module's string table.
inline constexpr char kSettingsSection[] = "Settings";
inline constexpr uint16_t kSettingsSectionStringId = 100;

struct SettingsKey {
    enum class Kind : uint8_t { Number, Text };
    const char* name;             // as the module writes it (the INI ignores case when reading)
    uint16_t stringId;            // its name's id in the module's string table
    Kind kind;                    // a number (written as unsigned decimal), or a text on one line
    long fallback;                // a number's default; a text's is empty
    long low, high;               // the numbers it takes
    std::span<const long> only;   // when not empty: just these numbers
    bool saved;                   // the module writes it back; else a host sets it for one run only
};

namespace settings_keys_detail {
constexpr SettingsKey Number(const char* name, uint16_t id, long fallback, long low, long high) {
    return {name, id, SettingsKey::Kind::Number, fallback, low, high, {}, true};
}
constexpr SettingsKey Flag(const char* name, uint16_t id, long fallback) { return Number(name, id, fallback, 0, 1); }
constexpr SettingsKey Text(const char* name, uint16_t id) {
    return {name, id, SettingsKey::Kind::Text, 0, 0, 0, {}, true};
}
constexpr SettingsKey OneOf(SettingsKey key, std::span<const long> only) {
    key.only = only;
    return key;
}
constexpr SettingsKey ForOneRun(SettingsKey key) {
    key.saved = false;
    return key;
}

// The settings dialog offers these four block sizes and shows any other as
// one of them, which its OK then saves: only they are taken, so a size a
// host sets is the size the dialog shows.
inline constexpr long kBlockSizes[] = {256, 1024, 2048, 4096};
}  // namespace settings_keys_detail

// In the order the module writes them (also the order of their ids), the
// keys a host sets for one run last.
inline constexpr SettingsKey kSettingsKeys[] = {
    settings_keys_detail::Flag("CrashRecovery", 101, 0),
    settings_keys_detail::Flag("AllowOverwrite", 102, 0),
    settings_keys_detail::Flag("KeepAborted", 103, 0),
    // At most 1000 blocks: the transmitter compares the window as a signed
    // 16-bit count, and no line needs more. 0 is what the settings dialog
    // saves along with DisableAck=1 for full streaming.
    settings_keys_detail::Number("AckWindow", 104, 8, 0, 1000),
    settings_keys_detail::Flag("DisableAck", 105, 0),
    settings_keys_detail::OneOf(settings_keys_detail::Number("BlockSize", 106, 1024, 256, 4096),
                                settings_keys_detail::kBlockSizes),
    settings_keys_detail::Text("DupeCheckList", 107),
    settings_keys_detail::Text("ErrorLogFile", 108),
    settings_keys_detail::Text("StatusLogFile", 109),
    settings_keys_detail::Flag("StampTime", 110, 1),
    settings_keys_detail::Flag("MinimalBlocks", 111, 0),
    settings_keys_detail::Flag("FileBuffering", 112, 1),
    settings_keys_detail::Flag("ForceSettings", 115, 0),
    settings_keys_detail::Flag("DisableCtlG", 116, 0),
    settings_keys_detail::Flag("BlockUpload", 117, 0),
    settings_keys_detail::Number("Debug", 118, 0, 0, 3),
    settings_keys_detail::Flag("CodeSubstitution", 119, 1),
    settings_keys_detail::Number("MaxError", 120, 20, 1, 255),
    settings_keys_detail::Flag("Extensions", 122, 1),
    // A directory tree received may hold names beginning with a dot.
    settings_keys_detail::ForOneRun(settings_keys_detail::Flag("HiddenFiles", 130, 0)),
    // What a line without a modem rate is (a TCP connection, a command's
    // pipes), named in the logs instead of a rate.
    settings_keys_detail::ForOneRun(settings_keys_detail::Text("LineName", 131)),
};

// The key of that name, found while compiling: a name that is no key does
// not compile.
consteval const SettingsKey& SettingsKeyNamed(std::string_view name) {
    for (const SettingsKey& key : kSettingsKeys) {
        if (std::string_view(key.name) == name) return key;
    }
    throw "no settings key of that name";
}

namespace settings_keys_detail {
consteval std::size_t SavedCount() {
    std::size_t saved = 0;
    while (saved < std::size(kSettingsKeys) && kSettingsKeys[saved].saved) ++saved;
    for (std::size_t i = saved; i < std::size(kSettingsKeys); ++i) {
        if (kSettingsKeys[i].saved) throw "the keys the module writes come before those for one run";
    }
    return saved;
}
}  // namespace settings_keys_detail

// The keys the module writes back, in their order: what a user may set.
inline constexpr std::span<const SettingsKey> kSavedSettingsKeys{kSettingsKeys, settings_keys_detail::SavedCount()};

// Whether `key` takes `value` as written in the INI: a number in decimal
// digits within its values, or a text without a line break.
bool SettingsKeyTakes(const SettingsKey& key, const std::string& value);
// The values of a number key in words ("0 or 1", "0 to 1000",
// "256, 1024, 2048 or 4096"); empty for a text.
std::string SettingsKeyValuesInWords(const SettingsKey& key);
// The key's default as the INI holds it ("8", or "" for a text).
std::string SettingsKeyDefaultText(const SettingsKey& key);

}  // namespace zv
