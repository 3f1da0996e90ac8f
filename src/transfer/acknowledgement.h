// Acknowledgements between the receiver of a file and its sender: ACK, NAK
// and SEEK, and the handlers that record them for the transmitter.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

void OnAck(Module& m);
// `code` is 'N' or the long form 'M'.
void OnNak(Module& m, uint8_t code);
void OnSeek(Module& m);
void SendAck(Module& m, uint16_t block);
void SendNak(Module& m, uint16_t block);
void SendSeek(Module& m, uint16_t block);

}  // namespace zv
