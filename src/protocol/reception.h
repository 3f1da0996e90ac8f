// Packet reception: collects received bytes into frames and hands each
// complete packet to its handler.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

struct ReceptionRecord {
    int16_t RxFill = 0;   // bytes held in the frame buffer
};

// Consumes what the host has received and dispatches complete packets.
void ReceivePump(Module& m);

}  // namespace zv
