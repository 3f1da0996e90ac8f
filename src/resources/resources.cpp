#include "resources/resources.h"

#include <array>
#include <string_view>

#include "resources/string_ids.h"

namespace zv {

namespace {

using namespace std::string_view_literals;

// A message resource: the caption, a NUL, the text, a NUL. Line breaks in
// the text are LF. The set is the module's published one: 400 stays in it
// although nothing shows it, as the result of registering the bars' window
// class is not looked at.
constexpr auto kBadPercentClass = "ERROR\0RegisterPercentClass Failed\0"sv;
constexpr auto kBadCreateDialog = "ERROR\0CreateDialog Failed\0"sv;
constexpr auto kSmallComBuffer =
    "ERROR\0Zarvane requires a larger communications buffer than what is currently configured in your PORT "
    "SETTINGS dialog.\n\nPlease select a larger COM BUFFER size in Current Settings|Port Settings|Com Buffer.\0"sv;
constexpr auto kTransferComplete = "DEBUG\0Transfer Complete\0"sv;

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

constexpr plat::StringResource kStrings[] = {
    {string_id::kSection, "Settings"},
    {string_id::kCrashRecovery, "CrashRecovery"},
    {string_id::kAllowOverwrite, "AllowOverwrite"},
    {string_id::kKeepAborted, "KeepAborted"},
    {string_id::kAckWindow, "AckWindow"},
    {string_id::kDisableAck, "DisableAck"},
    {string_id::kBlockSize, "BlockSize"},
    {string_id::kDupeCheckList, "DupeCheckList"},
    {string_id::kErrorLogFile, "ErrorLogFile"},
    {string_id::kStatusLogFile, "StatusLogFile"},
    {string_id::kStampTime, "StampTime"},
    {string_id::kMinimalBlocks, "MinimalBlocks"},
    {string_id::kFileBuffering, "FileBuffering"},
    {string_id::kForceSettings, "ForceSettings"},
    {string_id::kDisableCtlG, "DisableCtlG"},
    {string_id::kBlockUpload, "BlockUpload"},
    {string_id::kDebug, "Debug"},
    {string_id::kCodeSubstitution, "CodeSubstitution"},
    {string_id::kMaxError, "MaxError"},
    {string_id::kExtensions, "Extensions"},
    {string_id::kHiddenFiles, "HiddenFiles"},
    {string_id::kLineName, "LineName"},
};

const plat::ResourceTable kTable{kResources, kStrings};

}  // namespace

const plat::ResourceTable& ModuleResources() { return kTable; }

}  // namespace zv
