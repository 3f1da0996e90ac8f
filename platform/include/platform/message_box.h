// Message boxes and the host's message pump.
//
// A box is shown by the installed handler. Without one (headless: tests and
// runs without a terminal) the box is recorded and answered with the
// configured answer, by default the box's first button.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat {

struct WindowRecord;
using HWND = WindowRecord*;

inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_TYPEMASK = 0x000F;  // the button set
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_TASKMODAL = 0x2000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;      // UTF-8, line breaks as LF
    std::string caption;
    unsigned style = 0;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows the box and returns the button that closed it.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned style);
// Installs the interactive handler; an empty function returns to headless.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Headless mode: every box shown, oldest first.
std::vector<MessageBoxRequest>& ShownMessageBoxes();
// Headless mode: the answer given to every box; 0 means the first button.
void SetHeadlessMessageBoxAnswer(int answer);

// Lets the host run its message pump (and, on a simulated line, lets time
// and the line move). Does nothing until a pump is installed, nor when
// called from inside the hook itself.
void Yield();
void SetYieldHook(std::function<void()> hook);

}  // namespace plat
