// The transmitter: sends one outgoing file, a step per driver slice.
#pragma once

#include <cstdint>
#include <string>

#include "files/outgoing_list.h"

namespace zv {

struct Module;

struct TransmitRecord {
    int16_t TxState = 0;     // step of TransmitStep
    uint16_t LastSent = 0;   // block number of the last DATA packet sent
    uint16_t TxCps = 0;      // current rate, bytes per second; 0: none measured
    uint16_t HeaderBlockSize = 0;   // block size announced in the current file's header
};

// Non-zero while `file` is still being sent; 0 when the driver is to move on
// to the next file.
int TransmitStep(Module& m, const OutgoingEntry& file);

}  // namespace zv
