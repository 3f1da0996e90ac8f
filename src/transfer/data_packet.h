// The DATA packet: one block of the outgoing file read, its substitution
// table chosen and applied, and sent in the shortest of the 'D', 'E' and 'F'
// forms the receiver can follow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv {

struct Module;

// The DATA packet buffer, laid out as the 'D' payload: the 'E' and 'F'
// payloads are its tails from offsets 3 and 8.
inline constexpr size_t kDataAtFileNumber = 0;
inline constexpr size_t kDataAtBlockNumber = 1;
inline constexpr size_t kDataAtTable = 3;
inline constexpr size_t kDataAtBytes = 8;

// Reads block n and sends it as DATA: 0 sent, 1 read failure.
int SendDataBlock(Module& m, uint16_t n);

}  // namespace zv
