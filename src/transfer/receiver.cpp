#include "transfer/receiver.h"

#include "host/module.h"

namespace zv {

// Receiving files comes with the receiver; until then headers, data and
// verification requests are taken and dropped.
void OnFileHeader(Module& /*m*/) {}
void OnDataBlock(Module& /*m*/, uint8_t /*code*/) {}
void OnVerify(Module& /*m*/) {}
void CloseReceiveFile(Module& m) { m.receive.FileOpen = false; }

}  // namespace zv
