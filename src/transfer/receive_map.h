// Which blocks of the incoming file are here.
//
// A bounded map: 500 slots, block b present when slot b % 500 holds b. Two
// blocks 500 apart share a slot, so crash recovery stops marking blocks
// where one would take the slot of the first missing block or the current
// one (WithinReach).
#pragma once

#include <array>
#include <cstdint>

namespace zv {

class ReceiveMap {
public:
    static constexpr uint16_t kSlots = 500;

    // Nothing is here: a new file.
    void Clear() { slots_.fill(0); }
    void Mark(uint16_t block) { slots_[block % kSlots] = block; }
    bool Has(uint16_t block) const { return slots_[block % kSlots] == block; }
    // The first block from `block` on that is not here.
    uint16_t FirstMissingFrom(uint16_t block) const {
        while (Has(block)) ++block;
        return block;
    }
    // True when `block` lies close enough after `from` that marking it
    // leaves the slot of `from` alone.
    static bool WithinReach(uint16_t from, uint16_t block) { return static_cast<uint16_t>(block - from) < kSlots; }

private:
    std::array<uint16_t, kSlots> slots_{};
};

}  // namespace zv
