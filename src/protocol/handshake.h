// The READY exchange that opens every transfer and settles its options.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

struct HandshakeRecord {
    int16_t HandshakeState = 0;        // step of HandshakeStep; 0 before it starts
    uint8_t RemoteOptionFlags = 0;     // OptionFlags of the remote's last READY
};

// Non-zero while the handshake is under way, 0 when it is over.
int HandshakeStep(Module& m);

}  // namespace zv
