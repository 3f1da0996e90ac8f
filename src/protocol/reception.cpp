#include "protocol/reception.h"

#include "host/module.h"

namespace zv {

// Framing and dispatch come with the packet layer; until then nothing
// received is acted on.
void ReceivePump(Module& /*m*/) {}

}  // namespace zv
