#include "transfer/acknowledgement.h"

#include "host/module.h"

namespace zv {

// The transmitter acts on acknowledgements once it sends files; until then
// they are taken and dropped, and none is sent.
void OnAck(Module& /*m*/) {}
void OnNak(Module& /*m*/, uint8_t /*code*/) {}
void OnSeek(Module& /*m*/) {}
void SendAck(Module& /*m*/, uint16_t /*block*/) {}
void SendNak(Module& /*m*/, uint16_t /*block*/) {}
void SendSeek(Module& /*m*/, uint16_t /*block*/) {}

}  // namespace zv
