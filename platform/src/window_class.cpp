/*
 * Keeps one process-wide list of window classes, searched in order by name without regard to ASCII
 * case. Lookup, registration and removal all go through Classes(), which puts the built-ins in on
 * first use. Removal also walks the live windows, because a class must stay while a window still
 * carries its name.
 */
#include "window_class.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "builtin_classes.h"
#include "platform/window.h"
#include "window_record.h"

namespace plat {

std::vector<HWND> LiveWindowList();

namespace {

// Folds only A to Z, so "EDIT" equals "edit", while other bytes and the lengths must match
// exactly.
bool SameName(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Built-ins come first, so a module cannot register over them.
std::vector<std::unique_ptr<ClassInfo>>& Classes() {
    static std::vector<std::unique_ptr<ClassInfo>> classes = [] {
        std::vector<std::unique_ptr<ClassInfo>> list;
        auto add = [&](const char* name, WNDPROC proc, bool background) {
            auto info = std::make_unique<ClassInfo>();
            info->name = name;
            info->proc = proc;
            info->hasBackground = background;
            info->builtin = true;
            list.push_back(std::move(info));
        };
        add("Static", StaticProc, true);
        // Group boxes are buttons and must not erase the controls they frame.
        add("Button", ButtonProc, false);
        add("Edit", EditProc, true);
        add(kDialogClassName, DialogWindowProc, true);
        return list;
    }();
    return classes;
}

}  // namespace

// The list owns each ClassInfo through a unique_ptr, so the pointer survives growth of the vector
// and dangles only once its own class is unregistered.
const ClassInfo* FindClass(const std::string& name) {
    for (const auto& info : Classes()) {
        if (SameName(info->name, name)) return info.get();
    }
    return nullptr;
}

bool RegisterClass(const std::string& name, WNDPROC procedure, int windowExtraBytes, HINSTANCE instance) {
    // FindClass also refuses a name differing only in case: "EDIT" fails because "Edit" is built
    // in.
    if (!procedure || name.empty() || windowExtraBytes < 0 || FindClass(name)) return false;
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->proc = procedure;
    info->windowExtraBytes = windowExtraBytes;
    info->instance = instance;
    Classes().push_back(std::move(info));
    return true;
}

bool UnregisterClass(const std::string& name, HINSTANCE instance) {
    auto& classes = Classes();
    auto it = std::ranges::find_if(classes, [&](const auto& info) { return SameName(info->name, name); });
    // Built-ins have a null instance, so without the builtin test a null `instance` would remove
    // them.
    if (it == classes.end() || (*it)->builtin || (*it)->instance != instance) return false;
    for (HWND window : LiveWindowList()) {
        if (SameName(window->className, (*it)->name)) return false;
    }
    classes.erase(it);
    return true;
}

}  // namespace plat
