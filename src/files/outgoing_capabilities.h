// What the outgoing list may hold: the capabilities of the extension that
// this side offers for segments and trees, and those agreed with the
// remote. The one place the outgoing side asks; the announcement in READY
// fills it.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// The capability bits this side offers for what it sends.
uint8_t OfferedCapabilities(const Module& m);
// The capability bits in force with the remote once the handshake is over.
uint8_t AgreedCapabilities(const Module& m);

}  // namespace zv
