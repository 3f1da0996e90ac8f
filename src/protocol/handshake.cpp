#include "protocol/handshake.h"

#include "host/module.h"

namespace zv {

// The exchange itself comes with the packet layer; until then the
// handshake ends at once.
int HandshakeStep(Module& /*m*/) { return 0; }

}  // namespace zv
