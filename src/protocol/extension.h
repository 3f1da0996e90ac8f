// The extension two Zarvanes agree on in the handshake: its announcement in
// READY's free bytes 16 to 19. A remote that does not announce it sees
// zeros there, as before, and nothing else on the line changes.
#pragma once

#include <cstdint>
#include <span>

namespace zv {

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
inline constexpr uint8_t kAll = kNames | kSegments | kTrees | kCodeCrc;
}  // namespace capability

// Writes the announcement of `bits` into a READY payload (at least 20
// bytes); bits 0 writes the four zeros a READY has always carried.
void PutExtensionWord(std::span<uint8_t> ready, uint8_t bits);
// The capability bits a READY payload announces: 0 without the tag or with
// version 0, so zeros and a peer that fills the field otherwise announce
// nothing.
uint8_t AnnouncedCapabilities(std::span<const uint8_t> ready);
// What is in force between two announcements: the bits both carry, less
// segments and trees when the names frame is not among them (both travel in
// it).
uint8_t CapabilitiesInForce(uint8_t local, uint8_t remote);

}  // namespace zv
