// What the keys' table says a key takes, as a host checks the values it
// writes into the module's INI file.
#include "zarvane/settings_keys.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(SettingsKeys, ValuesInWordsAndDefaultsComeFromTheTable) {
    struct Case {
        const SettingsKey& key;
        const char* words;
        const char* fallback;
    };
    const Case cases[] = {
        {SettingsKeyNamed("StampTime"), "0 or 1", "1"},
        {SettingsKeyNamed("AckWindow"), "0 to 1000", "8"},
        {SettingsKeyNamed("BlockSize"), "256, 1024, 2048 or 4096", "1024"},
        {SettingsKeyNamed("MaxError"), "1 to 255", "20"},
        {SettingsKeyNamed("ErrorLogFile"), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsKeyValuesInWords(c.key), c.words) << c.key.name;
        EXPECT_EQ(SettingsKeyDefaultText(c.key), c.fallback) << c.key.name;
    }
}

TEST(SettingsKeys, ANumberIsTakenOnlyInDecimalDigitsWithinItsValues) {
    struct Case {
        const SettingsKey& key;
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {SettingsKeyNamed("Debug"), "3", true},
        {SettingsKeyNamed("Debug"), "4", false},
        {SettingsKeyNamed("Debug"), "03", true},           // the profile call reads it as 3
        {SettingsKeyNamed("Debug"), "", false},
        {SettingsKeyNamed("Debug"), "-1", false},
        {SettingsKeyNamed("Debug"), " 1", false},
        {SettingsKeyNamed("MaxError"), "0", false},
        {SettingsKeyNamed("AckWindow"), "1000", true},
        {SettingsKeyNamed("AckWindow"), "0000000001", false},   // ten digits
        {SettingsKeyNamed("BlockSize"), "2048", true},
        {SettingsKeyNamed("BlockSize"), "512", false},   // within 256 to 4096, but not a size the dialog shows
        {SettingsKeyNamed("StatusLogFile"), "/var/log/zarvane transfers.log", true},
        {SettingsKeyNamed("StatusLogFile"), "", true},
        {SettingsKeyNamed("StatusLogFile"), "a\nb", false},
        {SettingsKeyNamed("StatusLogFile"), "a\rb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsKeyTakes(c.key, c.value), c.taken) << c.key.name << "=" << c.value;
}

}  // namespace
}  // namespace zv
