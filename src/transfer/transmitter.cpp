#include "transfer/transmitter.h"

#include "host/module.h"

namespace zv {

// Sending comes with the file layer; until then every file is passed over.
int TransmitStep(Module& /*m*/, const OutgoingEntry& /*file*/) { return 0; }

}  // namespace zv
