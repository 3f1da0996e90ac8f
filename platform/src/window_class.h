// The registry of window classes, built-in ones included.
#pragma once

#include <string>

#include "platform/paint.h"

namespace plat {

struct ClassInfo {
    std::string name;                 // as registered
    WNDPROC proc = nullptr;           // the procedure new windows start with
    int windowExtraBytes = 0;         // window words per window
    HINSTANCE instance = nullptr;     // the registering module; null for built-ins
    bool hasBackground = true;        // BeginPaint erases
    int backgroundColour = COLOR_WINDOW;  // the system colour it erases with
    bool builtin = false;             // provided by the platform; never unregistered
};

// Null when no class has that name (compared without case).
const ClassInfo* FindClass(const std::string& name);

// The class dialogs are created with.
inline constexpr const char* kDialogClassName = "Dialog";

}  // namespace plat
