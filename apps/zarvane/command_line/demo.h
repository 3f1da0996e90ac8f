// `zarvane demo`: two peers, each with its own profile and directories,
// exchange sample files both ways at once over the line simulator, and
// every file is compared.
#pragma once

#include <cstdint>

namespace zarvane {

// 0 when both sides ended cleanly and every file arrived identical.
int RunDemo(uint32_t bitsPerSecond);

}  // namespace zarvane
