#include "files/outgoing_capabilities.h"

#include "host/module.h"
#include "protocol/extension.h"

namespace zv {

// Until the announcement in READY is in place no remote agrees to
// anything, so trees and large files are refused, each with its reason,
// once the handshake is over.
uint8_t OfferedCapabilities(const Module& /*m*/) { return capability::kSegments | capability::kTrees; }

uint8_t AgreedCapabilities(const Module& /*m*/) { return 0; }

}  // namespace zv
