// The module's compiled-in resources: string table and message resources.
#pragma once

#include "platform/instance.h"

namespace zv {

const plat::ResourceTable& ModuleResources();

}  // namespace zv
