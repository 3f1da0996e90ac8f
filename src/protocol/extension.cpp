#include "protocol/extension.h"

#include "host/module.h"
#include "protocol/message_codes.h"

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
    // Later versions are accepted too; bits unknown here are masked off in CapabilitiesInForce.
    if (ready[kReadyExtensionVersion] < 1) return 0;
    return ready[kReadyExtensionBits];
}

uint8_t CapabilitiesInForce(uint8_t local, uint8_t remote) {
    uint8_t both = local & remote & capability::kAll;
    if (!(both & capability::kNames)) both &= static_cast<uint8_t>(~(capability::kSegments | capability::kTrees));
    if ((both & (capability::kSegments | capability::kEmptyAnswered)) != (capability::kSegments | capability::kEmptyAnswered))
        both &= static_cast<uint8_t>(~capability::kResizedBlocks);
    return both;
}

uint8_t LocalCapabilities(const Module& m) { return m.options().Extensions ? capability::kImplemented : 0; }

void NoteReadySent(Module& m, const uint8_t* ready) {
    if (ready[kReadyOptionFlags] & kOptPastHello) m.extension.sentPastHello = true;
}

void NoteReadyReceived(Module& m, const uint8_t* ready) {
    ExtensionRecord& e = m.extension;
    const uint8_t bits = AnnouncedCapabilities(std::span<const uint8_t>(ready, kReadySize));
    // Announcements add up over all READYs, while the in-force bits are replaced, so a later
    // non-hello READY can withdraw them.
    e.remoteAnnounced |= bits;
    if (ready[kReadyOptionFlags] & kOptPastHello) e.remoteInForce = bits;
}

uint8_t RemoteCapabilities(const Module& m) {
    const ExtensionRecord& e = m.extension;
    // A frame with the CRC over its code shows that the remote is past its
    // hello with our announcement in hand, even when its non-hello READY
    // has not come through: what it announced is in force on its side.
    return e.codeCrcSeen ? static_cast<uint8_t>(e.remoteInForce | e.remoteAnnounced) : e.remoteInForce;
}

bool ExtensionInForce(const Module& m, uint8_t bit) {
    if (!m.extension.sentPastHello) return false;
    return (CapabilitiesInForce(LocalCapabilities(m), RemoteCapabilities(m)) & bit) != 0;
}

bool RemoteMayUse(const Module& m, uint8_t bit) {
    return (CapabilitiesInForce(LocalCapabilities(m), m.extension.remoteAnnounced) & bit) != 0;
}

}  // namespace zv
