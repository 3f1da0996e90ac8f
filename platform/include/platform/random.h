// Unpredictable numbers from the system.
#pragma once

#include <cstdint>

namespace plat {

uint32_t RandomU32();

}  // namespace plat
