// The nineteen keys of the profile's settings and the values each takes.
// `zarvane settings --set` and the per-run choices of a transfer check
// their values here, so what the command line accepts is what the
// settings dialog can show and what the README says.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zarvane {

struct SettingKey {
    const char* name;              // as the module writes it
    const char* fallback;          // the module's default
    const char* accepts;           // the values it takes, in words; empty: any text on one line
    long low, high;                // the numbers it takes; low > high: a text
    std::span<const long> only;    // when not empty: just these numbers
};

// In the order the module writes them.
std::span<const SettingKey> SettingKeys();
// The key of that name, whatever its case; null when there is none.
const SettingKey* FindSettingKey(std::string_view name);
// Empty when `key` takes `value`; else a message naming the key and what it takes.
std::string SettingValueProblem(const SettingKey& key, const std::string& value);

}  // namespace zarvane
