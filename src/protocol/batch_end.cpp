#include "protocol/batch_end.h"

#include "host/module.h"

namespace zv {

// The END exchange and the sign-off come with the receiver; until then both
// phases end at once.
int BatchEndStep(Module& /*m*/) { return 0; }
int SignOffStep(Module& /*m*/) { return 0; }

}  // namespace zv
