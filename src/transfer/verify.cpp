#include "transfer/verify.h"

#include "host/module.h"

namespace zv {

// Verification comes with crash recovery; until then nothing is offered,
// and the transmitter's time-out sends the file from block 1.
int SendVerify(Module& /*m*/, uint16_t /*firstBlock*/) { return 1; }
void OnVerify(Module& /*m*/) {}

}  // namespace zv
