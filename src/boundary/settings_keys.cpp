/*
 * Checks a value against its key's description, and words the permitted values and the default as
 * text.
 */
#include "zarvane/settings_keys.h"

#include <algorithm>

namespace zv {

bool SettingsKeyTakes(const SettingsKey& key, const std::string& value) {
    if (key.kind == SettingsKey::Kind::Text) return value.find_first_of("\r\n") == std::string::npos;
    // Nine digits at most keep stol from overflowing even a 32-bit long; signs and blanks are
    // refused.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) return false;
    long number = std::stol(value);
    // A list of permitted values takes precedence over the range.
    if (!key.only.empty()) return std::ranges::find(key.only, number) != key.only.end();
    return number >= key.low && number <= key.high;
}

std::string SettingsKeyValuesInWords(const SettingsKey& key) {
    if (key.kind == SettingsKey::Kind::Text) return {};
    if (key.only.empty()) {
        // Adjacent bounds read "0 or 1", wider ones "0 to 5".
        return std::to_string(key.low) + (key.high == key.low + 1 ? " or " : " to ") + std::to_string(key.high);
    }
    std::string words;
    for (size_t i = 0; i < key.only.size(); ++i) {
        // Three values read "1, 2 or 4".
        if (i > 0) words += i + 1 == key.only.size() ? " or " : ", ";
        words += std::to_string(key.only[i]);
    }
    return words;
}

std::string SettingsKeyDefaultText(const SettingsKey& key) {
    return key.kind == SettingsKey::Kind::Text ? std::string() : std::to_string(key.fallback);
}

}  // namespace zv
