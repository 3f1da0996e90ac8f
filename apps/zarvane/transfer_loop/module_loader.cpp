/*
 * Finds the installed module, links it into a profile directory and loads it through that link, so
 * the library and its instance are given a path inside the profile. LoadModule runs the whole
 * chain and starts the module only once its entry points and capability answer have passed;
 * UnloadModule takes it down again.
 */
#include "transfer_loop/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zarvane {

namespace fs = std::filesystem;

std::string FindInstalledModule() {
    // The override is returned as it stands, with no look at whether the file exists; a wrong path
    // shows up only when dlopen fails.
    if (const char* path = std::getenv("ZARVANE_MODULE")) return path;
    std::error_code ignored;
    fs::path self = fs::read_symlink("/proc/self/exe", ignored).parent_path();
    for (fs::path candidate : {self / "../../src/zarvane.dlp", self / "../lib/zarvane/zarvane.dlp",
                               self / "../lib/x86_64-linux-gnu/zarvane/zarvane.dlp", self / "zarvane.dlp"}) {
        // Resolves the "..": for a program in /usr/bin the second candidate becomes
        // /usr/lib/zarvane/zarvane.dlp, if no links lie on the way.
        if (fs::exists(candidate, ignored)) return fs::weakly_canonical(candidate, ignored).string();
    }
    return {};
}

std::string LinkProfile(const std::string& profileDir, std::string& error) {
    std::string installed = FindInstalledModule();
    if (installed.empty()) {
        error = "cannot find zarvane.dlp (set ZARVANE_MODULE to its path)";
        return {};
    }
    std::error_code ec;
    fs::create_directories(profileDir, ec);
    if (ec) {
        error = "cannot make the profile directory " + profileDir + ": " + ec.message();
        return {};
    }
    fs::path link = fs::path(profileDir) / "zarvane.dlp";
    // A missing link, or a plain file of that name, reads as an empty path and so is replaced too;
    // a link that already holds this target is left alone.
    if (fs::read_symlink(link, ec) != installed) {
        fs::remove(link, ec);
        // Sets `ec` anew, so a failed remove shows here, as the name is still taken.
        fs::create_symlink(installed, link, ec);
        if (ec) {
            error = "cannot link the module into " + profileDir + ": " + ec.message();
            return {};
        }
    }
    return link.string();
}

bool LoadModule(const std::string& profileDir, LoadedModule& module, std::string& error) {
    std::string link = LinkProfile(profileDir, error);
    if (link.empty()) return false;
    std::string installed = fs::read_symlink(link).string();
    module.path = link;
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a transfer.
    module.handle = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
        error = std::string("cannot load ") + installed + ": " + dlerror();
        return false;
    }
    auto get = [&](const char* name) { return dlsym(module.handle, name); };
    module.libMain = reinterpret_cast<decltype(module.libMain)>(get("LIBMAIN"));
    module.getCaps = reinterpret_cast<decltype(module.getCaps)>(get("GET_DLL_CAPS"));
    module.start = reinterpret_cast<decltype(module.start)>(get("STARTDLL_XFER"));
    module.slice = reinterpret_cast<decltype(module.slice)>(get("DLL_XFER"));
    module.initDlgItems = reinterpret_cast<decltype(module.initDlgItems)>(get("INITDLGITEMS"));
    module.setWmCommand = reinterpret_cast<decltype(module.setWmCommand)>(get("SETWM_COMMAND"));
    module.getDlgItems = reinterpret_cast<decltype(module.getDlgItems)>(get("GETDLGITEMS"));
    uint8_t caps[16] = {};
    // The pointer tests come first, so GET_DLL_CAPS is called only when every entry point was
    // found.
    if (!module.libMain || !module.getCaps || !module.start || !module.slice || !module.initDlgItems ||
        !module.setWmCommand || !module.getDlgItems || module.getCaps(caps) != 131) {
        error = installed + " is not a Zarvane module";
        UnloadModule(module);
        return false;
    }
    module.instance = plat::CreateModuleInstance(module.path);
    module.libMain(module.instance, 0, 0, "");
    return true;
}

void UnloadModule(LoadedModule& module) {
    // The instance goes before the library is closed; the reset below lets a second call do
    // nothing.
    if (module.instance) plat::DestroyModuleInstance(module.instance);
    if (module.handle) dlclose(module.handle);
    module = LoadedModule{};
}

}  // namespace zarvane
