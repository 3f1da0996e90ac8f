#include "resources/resources.h"

#include <array>
#include <string_view>

#include "zarvane/settings_keys.h"

namespace zv {

namespace {

using namespace std::string_view_literals;

// A message resource: the caption, a NUL, the text, a NUL. Line breaks in
// the text are LF. The set is the module's published one: 400 stays in it
// although nothing shows it, as the result of registering the bars' window
// class is not looked at.
constexpr auto kBadPercentClass = "ERROR\0RegisterPercentClass Failed\0"sv;
// The sv suffix keeps the length, so the inner NUL does not end the text: 5 + 1 + 19 + 1 = 26
// bytes here.
constexpr auto kBadCreateDialog = "ERROR\0CreateDialog Failed\0"sv;
constexpr auto kSmallComBuffer =
    "ERROR\0Zarvane requires a larger communications buffer than what is currently configured in your PORT "
    "SETTINGS dialog.\n\nPlease select a larger COM BUFFER size in Current Settings|Port Settings|Com Buffer.\0"sv;
constexpr auto kTransferComplete = "DEBUG\0Transfer Complete\0"sv;

// Copies nothing: the span points into the literal, which lives for the whole run. A view of a
// temporary string would dangle.
std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr uint16_t kMessageType = 20040;

const std::array<plat::Resource, 4> kResources = {{
    {kMessageType, 400, Bytes(kBadPercentClass)},
    {kMessageType, 401, Bytes(kBadCreateDialog)},
    {kMessageType, 403, Bytes(kSmallComBuffer)},
    {kMessageType, 406, Bytes(kTransferComplete)},
}};

// The section's name and each key's, for the settings store.
constexpr auto kStrings = [] {
    std::array<plat::StringResource, 1 + std::size(kSettingsKeys)> strings{};
    strings[0] = {kSettingsSectionStringId, kSettingsSection};
    for (size_t i = 0; i < std::size(kSettingsKeys); ++i) {
        strings[i + 1] = {kSettingsKeys[i].stringId, kSettingsKeys[i].name};
    }
    return strings;
}();

// Stands after both tables because objects in one file are initialized in order of definition.
const plat::ResourceTable kTable{kResources, kStrings};

}  // namespace

const plat::ResourceTable& ModuleResources() { return kTable; }

}  // namespace zv
