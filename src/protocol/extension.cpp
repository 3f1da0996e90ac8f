#include "protocol/extension.h"

namespace zv {

void PutExtensionWord(std::span<uint8_t> ready, uint8_t bits) {
    if (ready.size() <= kReadyExtensionBits) return;
    const bool announce = bits != 0;
    ready[kReadyExtensionTag] = announce ? kExtensionTag0 : 0;
    ready[kReadyExtensionTag + 1] = announce ? kExtensionTag1 : 0;
    ready[kReadyExtensionVersion] = announce ? kExtensionVersion : 0;
    ready[kReadyExtensionBits] = bits;
}

uint8_t AnnouncedCapabilities(std::span<const uint8_t> ready) {
    if (ready.size() <= kReadyExtensionBits) return 0;
    if (ready[kReadyExtensionTag] != kExtensionTag0 || ready[kReadyExtensionTag + 1] != kExtensionTag1) return 0;
    if (ready[kReadyExtensionVersion] < 1) return 0;
    return ready[kReadyExtensionBits];
}

uint8_t CapabilitiesInForce(uint8_t local, uint8_t remote) {
    uint8_t both = local & remote & capability::kAll;
    if (!(both & capability::kNames)) both &= static_cast<uint8_t>(~(capability::kSegments | capability::kTrees));
    return both;
}

}  // namespace zv
