// The single conversion point between the module's text (the DOS "OEM"
// character set) and what windows, the host and the logs receive (UTF-8).
//
// Linux peers send UTF-8, so valid UTF-8 sequences pass unchanged; a byte
// that is not part of a valid sequence (a name from an old DOS peer) is shown
// as the code page 437 character it stands for.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::string OemToAnsi(std::string_view oem);
// Keystrokes are UTF-8 already and the peer reads UTF-8: passed unchanged.
std::string AnsiToOem(std::string_view ansi);
// Case changes of ASCII letters only; other bytes are left as they are.
void AnsiLower(std::string& text);
void AnsiUpper(std::string& text);

}  // namespace plat
