#include "settings/settings.h"

#include <string>
#include <vector>

#include "host/module.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/profile.h"
#include "resources/string_ids.h"
#include "ui/format.h"

namespace zv {

namespace {

std::string Name(const Module& m, uint16_t id) {
    return plat::LoadString(m.driver.instance, id).value_or("");
}

// A number key: the profile call's reading, its low 16 bits.
uint16_t ReadWordKey(const Module& m, const std::string& file, uint16_t id, uint16_t fallback) {
    return static_cast<uint16_t>(
        plat::GetPrivateProfileInt(Name(m, string_id::kSection), Name(m, id), fallback, file));
}

// Byte fields keep the low 8 bits of the 16-bit reading.
uint8_t ReadByteKey(const Module& m, const std::string& file, uint16_t id, uint8_t fallback) {
    return static_cast<uint8_t>(ReadWordKey(m, file, id, fallback));
}

// A missing text key leaves the field as it is.
void ReadTextKey(const Module& m, const std::string& file, uint16_t id, std::string& field) {
    if (auto value = plat::GetPrivateProfileString(Name(m, string_id::kSection), Name(m, id), file)) field = *value;
}

}  // namespace

std::string SettingsFileName(const Module& m) {
    std::string path = plat::GetModuleFileName(m.driver.instance);
    path.resize(path.size() >= 3 ? path.size() - 3 : 0);
    return path + "INI";
}

void LoadSettings(Module& m, bool saveAfter) {
    Settings& s = m.options();
    // Everything but the error log's name goes back to its default: that
    // one keeps a value an earlier load found when the file no longer has it.
    std::string errorLog = std::move(s.ErrorLogFile);
    s = Settings{};
    s.ErrorLogFile = std::move(errorLog);
    s.ReceiveDirectory = plat::GetCurrentDirectory();

    const std::string file = SettingsFileName(m);
    using namespace string_id;
    s.AckWindow = ReadWordKey(m, file, kAckWindow, s.AckWindow);
    s.BlockSize = ReadWordKey(m, file, kBlockSize, s.BlockSize);
    s.CodeSubstitution = ReadByteKey(m, file, kCodeSubstitution, s.CodeSubstitution);
    s.CrashRecovery = ReadByteKey(m, file, kCrashRecovery, s.CrashRecovery);
    s.Debug = ReadByteKey(m, file, kDebug, s.Debug);
    s.DisableAck = ReadByteKey(m, file, kDisableAck, s.DisableAck);
    s.DisableCtlG = ReadByteKey(m, file, kDisableCtlG, s.DisableCtlG);
    s.FileBuffering = ReadByteKey(m, file, kFileBuffering, s.FileBuffering);
    s.ForceSettings = ReadByteKey(m, file, kForceSettings, s.ForceSettings);
    s.MaxError = ReadWordKey(m, file, kMaxError, s.MaxError);
    s.MinimalBlocks = ReadByteKey(m, file, kMinimalBlocks, s.MinimalBlocks);
    s.StampTime = ReadByteKey(m, file, kStampTime, s.StampTime);
    ReadTextKey(m, file, kDupeCheckList, s.DupeCheckList);
    ReadTextKey(m, file, kErrorLogFile, s.ErrorLogFile);
    ReadTextKey(m, file, kStatusLogFile, s.StatusLogFile);
    s.BlockUpload = ReadByteKey(m, file, kBlockUpload, s.BlockUpload);
    s.AllowOverwrite = ReadByteKey(m, file, kAllowOverwrite, s.AllowOverwrite);
    s.KeepAborted = ReadByteKey(m, file, kKeepAborted, s.KeepAborted);
    s.Extensions = ReadByteKey(m, file, kExtensions, s.Extensions);
    s.HiddenFiles = ReadByteKey(m, file, kHiddenFiles, s.HiddenFiles);
    // Kept from the last load only where this one names a line: a host
    // names it for every run on such a line.
    s.LineName.clear();
    ReadTextKey(m, file, kLineName, s.LineName);

    if (saveAfter) SaveSettings(m);
}

void SaveSettings(Module& m) {
    const Settings& s = m.options();
    using namespace string_id;
    auto text = [&m](uint16_t id, const std::string& value) { return plat::ProfileEntry{Name(m, id), value}; };
    auto number = [&text](uint16_t id, unsigned value) { return text(id, Format("%u", value)); };
    // One write for everything that changed (none when nothing did); it
    // creates the file when there is none.
    plat::WritePrivateProfileStrings(Name(m, kSection),
                                     {
                                         number(kCrashRecovery, s.CrashRecovery),
                                         number(kAllowOverwrite, s.AllowOverwrite),
                                         number(kKeepAborted, s.KeepAborted),
                                         number(kAckWindow, s.AckWindow),
                                         number(kDisableAck, s.DisableAck),
                                         number(kBlockSize, s.BlockSize),
                                         text(kDupeCheckList, s.DupeCheckList),
                                         text(kErrorLogFile, s.ErrorLogFile),
                                         text(kStatusLogFile, s.StatusLogFile),
                                         number(kStampTime, s.StampTime),
                                         number(kMinimalBlocks, s.MinimalBlocks),
                                         number(kFileBuffering, s.FileBuffering),
                                         number(kForceSettings, s.ForceSettings),
                                         number(kDisableCtlG, s.DisableCtlG),
                                         number(kBlockUpload, s.BlockUpload),
                                         number(kDebug, s.Debug),
                                         number(kCodeSubstitution, s.CodeSubstitution),
                                         number(kMaxError, s.MaxError),
                                         number(kExtensions, s.Extensions),
                                     },
                                     SettingsFileName(m));
}

void SettleWindow(Settings& s) {
    if (s.AckWindow == 0 && !s.DisableAck) s.AckWindow = kDefaultAckWindow;
}

}  // namespace zv
