// The extension two Zarvanes agree on in the handshake: its announcement in
// READY's free bytes 16 to 19. A remote that does not announce it sees
// zeros there, as before, and nothing else on the line changes.
#pragma once

#include <cstdint>
#include <span>

namespace zv {

struct Module;

// READY offsets of the announcement.
inline constexpr size_t kReadyExtensionTag = 16;       // 2 bytes: 'Z', 'x'
inline constexpr size_t kReadyExtensionVersion = 18;   // byte: 1
inline constexpr size_t kReadyExtensionBits = 19;      // byte: the capabilities below
inline constexpr uint8_t kExtensionTag0 = 'Z';
inline constexpr uint8_t kExtensionTag1 = 'x';
inline constexpr uint8_t kExtensionVersion = 1;

// Capability bits.
namespace capability {
inline constexpr uint8_t kNames = 0x01;      // names frame: real name, 64-bit size, mtime, mode
inline constexpr uint8_t kSegments = 0x02;   // files of more than 65535 blocks, sent in segments
inline constexpr uint8_t kTrees = 0x04;      // directory trees
inline constexpr uint8_t kCodeCrc = 0x08;    // the frame CRC covers the message code too
inline constexpr uint8_t kEmptyAnswered = 0x10;   // the HEADER of an empty file is answered: ACK block 0 or SKIP
inline constexpr uint8_t kHeldAcks = 0x20;   // a clean run of blocks is acknowledged every few blocks or ms
inline constexpr uint8_t kResizedBlocks = 0x40;   // files go on in blocks of another size (needs 01h, 02h and 10h)
inline constexpr uint8_t kAll = kNames | kSegments | kTrees | kCodeCrc | kEmptyAnswered | kHeldAcks | kResizedBlocks;
// What this build announces when the Extensions setting is on.
inline constexpr uint8_t kImplemented = kAll;
}  // namespace capability

// What this side knows of the extension in the current transfer. A
// capability is in force when this side has sent a non-hello READY that
// announces it and the remote's latest non-hello READY does too: until
// both sides are past their hellos nothing on the line changes.
struct ExtensionRecord {
    bool sentPastHello = false;       // a non-hello READY of ours (carrying our announcement) went out
    uint8_t remoteInForce = 0;        // the bits of the remote's latest non-hello READY
    uint8_t remoteAnnounced = 0;      // the bits of any READY of the remote in this transfer
    // A good frame with the CRC over its code came from the remote: it has
    // switched, and frames without that CRC are damaged from now on.
    bool codeCrcSeen = false;
};

// Writes the announcement of `bits` into a READY payload (at least 20
// bytes); bits 0 writes the four zeros a READY has always carried.
void PutExtensionWord(std::span<uint8_t> ready, uint8_t bits);
// The capability bits a READY payload announces: 0 without the tag or with
// version 0, so zeros and a peer that fills the field otherwise announce
// nothing.
uint8_t AnnouncedCapabilities(std::span<const uint8_t> ready);
// What is in force between two announcements: the bits both carry, less
// segments and trees when the names frame is not among them (both travel in
// it), and resized blocks without segments and empty files answered (a
// continuation is a segment, and READY's count no longer tells a lost
// empty HEADER).
uint8_t CapabilitiesInForce(uint8_t local, uint8_t remote);

// The bits this side announces: none with Extensions=0.
uint8_t LocalCapabilities(const Module& m);
// Called with each READY payload this side sends, and with each good READY
// of the remote.
void NoteReadySent(Module& m, const uint8_t* ready);
void NoteReadyReceived(Module& m, const uint8_t* ready);
// What the remote holds in force on its side, as far as this side can
// tell: its latest READY past its hello, or, once a frame with the CRC over
// its code has come, everything it announced.
uint8_t RemoteCapabilities(const Module& m);
// True when `bit` is in force for what this side sends now.
bool ExtensionInForce(const Module& m, uint8_t bit);
// What the remote may use in what it sends: what both sides announce,
// the remote in any READY of this transfer. Every READY of a side carries
// the same announcement, and its hello may be the only one that came
// through; a remote uses nothing before it has seen this side's. Segments
// and trees only with the names frame. Whether the remote does use a
// capability is told by what it sends (the CRC over the code frame by
// frame, see framing.h); what it did not announce is never taken from it.
bool RemoteMayUse(const Module& m, uint8_t bit);

}  // namespace zv
