// The receiver: takes the remote's files.
#pragma once

#include <cstdint>

namespace zv {

struct ReceiveRecord {
    uint16_t CurrentBlock = 0;   // block number the receiver is at
};

}  // namespace zv
