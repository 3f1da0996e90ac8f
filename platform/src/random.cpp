#include "platform/random.h"

#include <sys/random.h>

#include <chrono>

namespace plat {

uint32_t RandomU32() {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
    // Without the kernel's source, the clock still differs between two ends.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() * 2654435761u);
}

}  // namespace plat
