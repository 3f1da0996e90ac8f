// Loading zarvane.dlp through a profile directory: the profile holds a link
// to the installed module, so the module's INI file lies beside that link
// and each profile keeps its own settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/instance.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "module_loading/run_settings.h"
#include "zarvane/entry_points.h"

namespace zarvane {

// The module loaded, with its entry points; it is unloaded (its instance
// ended, this run's copy of the INI removed) when this goes.
struct LoadedModule {
    LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule() { Unload(); }
    // Unloads whatever is loaded; the destructor does it too.
    void Unload();

    void* handle = nullptr;
    plat::HINSTANCE instance = nullptr;
    std::string path;   // the link in the profile
    RunSettings runSettings;   // this run's copy of the INI, when the run has choices of its own
    zv::entry::LibMainFn libMain = nullptr;
    zv::entry::GetDllCapsFn getCaps = nullptr;
    zv::entry::StartDllXferFn start = nullptr;
    zv::entry::DllXferFn slice = nullptr;
    zv::entry::InitDlgItemsFn initDlgItems = nullptr;
    zv::entry::SetWmCommandFn setWmCommand = nullptr;
    zv::entry::GetDlgItemsFn getDlgItems = nullptr;
    zv::entry::GetDllResultFn getResult = nullptr;   // null in a module without it: its messages say the result
};

// The module to load: $ZARVANE_MODULE; else, for the program of a build
// tree, that tree's module; else the one installed with this program.
std::string FindInstalledModule();
// Makes the profile directory (0700) and its link to the installed module;
// the link's path, or empty with `error` saying what is wrong. A profile
// directory, module link or module that belongs to another user or that
// others may write is refused, with what to do about it.
std::string LinkProfile(const std::string& profileDir, std::string& error);
// Makes the profile (and its link to the module) and loads the module from
// it; false with `error` saying what is wrong. With `runChoices` the module
// reads the profile's settings with them laid over, for this load only
// (see run_settings.h).
bool LoadModule(const std::string& profileDir, LoadedModule& module, std::string& error,
                const std::vector<plat::ProfileEntry>& runChoices = {});

}  // namespace zarvane
