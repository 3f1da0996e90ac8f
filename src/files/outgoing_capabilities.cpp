#include "files/outgoing_capabilities.h"

#include "protocol/extension.h"

namespace zv {

namespace {
constexpr uint8_t kForSending = capability::kSegments | capability::kTrees;
}  // namespace

uint8_t OfferedCapabilities(const Module& m) { return LocalCapabilities(m) & kForSending; }

// Asked as the handshake ends, just before this side's last READY (which
// announces what it takes) goes: what the remote's latest READY past its
// hello announced is what both sides then hold in force.
uint8_t AgreedCapabilities(const Module& m) {
    return CapabilitiesInForce(LocalCapabilities(m), RemoteCapabilities(m)) & kForSending;
}

}  // namespace zv
