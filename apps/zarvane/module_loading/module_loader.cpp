#include "module_loading/module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "module_loading/run_settings.h"

namespace zarvane {

namespace fs = std::filesystem;

namespace {

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why `path` cannot be trusted with code this program runs or settings it
// obeys, as ssh judges its own files: it must belong to this user (or to
// root) and nobody else may write it. Empty when it is sound or absent.
// A link is judged itself, not what it leads to, with `lstat`.
// `ownFix` says what to do about one of another user.
std::string Untrusted(const std::string& path, const char* what, bool link, const char* ownFix) {
    struct stat info {};
    if ((link ? lstat(path.c_str(), &info) : stat(path.c_str(), &info)) != 0) return {};
    if (info.st_uid != geteuid() && info.st_uid != 0) {
        return std::string(what) + " " + path + " belongs to another user (uid " + std::to_string(info.st_uid) +
               "): " + ownFix;
    }
    // A link's own mode means nothing; what it leads to is judged apart.
    if (!S_ISLNK(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::string(what) + " " + path + " is writable by others (mode " + Octal(info.st_mode) +
               "): chmod go-w " + path;
    }
    return {};
}

fs::path ProgramDirectory() {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace

std::string FindInstalledModule() {
    if (const char* path = std::getenv("ZARVANE_MODULE")) return path;
    std::error_code ignored;
    fs::path self = ProgramDirectory();
    // The build tree's module only for the build tree's program: an
    // installed program never picks up a module lying about near it.
    if (fs::equivalent(self, ZV_BUILD_PROGRAM_DIR, ignored)) return ZV_BUILD_MODULE;
    fs::path installed = self / ZV_INSTALLED_MODULE;
    if (fs::exists(installed, ignored)) return fs::weakly_canonical(installed, ignored).string();
    return {};
}

std::string LinkProfile(const std::string& profileDir, std::string& error) {
    std::string installed = FindInstalledModule();
    if (installed.empty()) {
        error = "cannot find zarvane.dlp (set ZARVANE_MODULE to its path)";
        return {};
    }
    std::error_code ec;
    fs::path profile = fs::path(profileDir).lexically_normal();
    if (profile.filename().empty()) profile = profile.parent_path();   // "dir/"
    if (!profile.parent_path().empty()) fs::create_directories(profile.parent_path(), ec);
    // The profile holds what the module runs with: for this user alone.
    if (mkdir(profile.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the profile directory " + profileDir + ": " + std::strerror(errno);
        return {};
    }
    if (!fs::is_directory(profile, ec)) {
        error = "the profile " + profileDir + " is not a directory";
        return {};
    }
    fs::path link = profile / "zarvane.dlp";
    for (std::string why :
         {Untrusted(profile.string(), "the profile directory", false, "use one of your own (--profile DIR)"),
          Untrusted(link.string(), "the module link", true, "remove it, and zarvane makes it anew"),
          Untrusted(installed, "the module", false, "install it yourself or as root")}) {
        if (!why.empty()) {
            error = "refused: " + why;
            return {};
        }
    }
    if (fs::read_symlink(link, ec) != installed) {
        fs::remove(link, ec);
        fs::create_symlink(installed, link, ec);
        if (ec) {
            error = "cannot link the module into " + profileDir + ": " + ec.message();
            return {};
        }
    }
    return link.string();
}
bool LoadModule(const std::string& profileDir, LoadedModule& module, std::string& error,
                const std::vector<plat::ProfileEntry>& runChoices) {
    std::string link = LinkProfile(profileDir, error);
    if (link.empty()) return false;
    std::string installed = fs::read_symlink(link).string();
    module.path = link;
    module.handle = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
        error = std::string("cannot load ") + installed + ": " + dlerror();
        return false;
    }
    auto get = [&](const char* name) { return dlsym(module.handle, name); };
    module.libMain = reinterpret_cast<decltype(module.libMain)>(get(zv::entry::kLibMain));
    module.getCaps = reinterpret_cast<decltype(module.getCaps)>(get(zv::entry::kGetDllCaps));
    module.start = reinterpret_cast<decltype(module.start)>(get(zv::entry::kStartDllXfer));
    module.slice = reinterpret_cast<decltype(module.slice)>(get(zv::entry::kDllXfer));
    module.initDlgItems = reinterpret_cast<decltype(module.initDlgItems)>(get(zv::entry::kInitDlgItems));
    module.setWmCommand = reinterpret_cast<decltype(module.setWmCommand)>(get(zv::entry::kSetWmCommand));
    module.getDlgItems = reinterpret_cast<decltype(module.getDlgItems)>(get(zv::entry::kGetDlgItems));
    module.getResult = reinterpret_cast<decltype(module.getResult)>(get(zv::entry::kGetDllResult));
    uint8_t caps[16] = {};
    if (!module.libMain || !module.getCaps || !module.start || !module.slice || !module.initDlgItems ||
        !module.setWmCommand || !module.getDlgItems || module.getCaps(caps) != zv::kCapabilities) {
        error = installed + " is not a Zarvane module";
        module.Unload();
        return false;
    }
    std::string instanceName = module.path;
    if (!runChoices.empty()) {
        module.runSettings = MakeRunSettings(fs::path(link).replace_extension("INI").string(), runChoices, error);
        if (module.runSettings.instanceName.empty()) {
            module.Unload();
            return false;
        }
        instanceName = module.runSettings.instanceName;
    }
    module.instance = plat::CreateModuleInstance(instanceName);
    module.libMain(module.instance, 0, 0, "");
    return true;
}

// A second call finds nothing left to undo.
void LoadedModule::Unload() {
    if (instance) plat::DestroyModuleInstance(instance);
    if (handle) dlclose(handle);
    RemoveRunSettings(runSettings);
    instance = nullptr;
    handle = nullptr;
}

}  // namespace zarvane
