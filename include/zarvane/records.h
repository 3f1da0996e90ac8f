// The host's two records and its service table, by byte offset.
//
// The host lends the module two records for the length of a transfer. Their
// layout is fixed by the host; the module reads and writes only the fields
// below, little-endian and unaligned. Fields documented as far pointers hold
// 32-bit handles of the platform (see platform/far_pointer.h) that the
// module resolves, bounds-checked, on every access.
#pragma once

#include <cstdint>
#include <cstddef>

namespace zv {

// Little-endian, unaligned field access.
uint16_t ReadWord(const uint8_t* base, size_t offset);
void WriteWord(uint8_t* base, size_t offset, uint16_t value);
uint32_t ReadLong(const uint8_t* base, size_t offset);
void WriteLong(uint8_t* base, size_t offset, uint32_t value);

namespace transfer_record {
inline constexpr size_t kDownloadPath = 0;      // far pointer: directory for incoming files
inline constexpr size_t kHostStatus = 8;        // far pointer to a byte: 3 at start, 2 at a clean end
inline constexpr size_t kViewGif = 12;          // byte: show incoming GIF files
inline constexpr size_t kUploadNames = 34;      // far pointer: NUL-terminated names, ended by an empty name
inline constexpr size_t kViewerFileName = 42;   // string written by the module
inline constexpr size_t kUploadPath = 822;      // string: directory put before outgoing names
inline constexpr size_t kAbortRequest = 1348;   // word: 0; 1 cancel asked; 2 cancel sent
inline constexpr size_t kServices = 1372;       // far pointer: the service table
inline constexpr size_t kDriverState = 1454;    // byte
inline constexpr size_t kXferBusy = 1455;       // byte: guard of DLL_XFER
inline constexpr size_t kSize = 1456;           // bytes the module may touch
// Room of the strings held inside the record, up to the next field.
inline constexpr size_t kViewerFileNameRoom = kUploadPath - kViewerFileName;
inline constexpr size_t kUploadPathRoom = kAbortRequest - kUploadPath;
}  // namespace transfer_record

namespace port_record {
inline constexpr size_t kPortId = 2;            // word
inline constexpr size_t kComFlags = 4;          // byte, see the bits below
inline constexpr size_t kInQueue = 5;           // word: bytes to read
inline constexpr size_t kOutQueue = 7;          // word: bytes to send
inline constexpr size_t kViewerActive = 34;     // word: non-zero while the viewer takes data
inline constexpr size_t kSize = 36;
}  // namespace port_record

// Bits of ComFlags.
inline constexpr uint8_t kHeldByCts = 0x01;
inline constexpr uint8_t kHeldByDsr = 0x02;
inline constexpr uint8_t kHeldByCarrier = 0x04;
inline constexpr uint8_t kXoffReceived = 0x08;
inline constexpr uint8_t kXoffSent = 0x10;
inline constexpr uint8_t kEndOfFile = 0x20;
inline constexpr uint8_t kImmediateQueued = 0x40;

// The one line-error flag of GetStatus that the module tests.
inline constexpr uint16_t kCarrierTimeout = 0x0080;

// Slots of the service table: 4-byte far function pointers.
enum class ServiceSlot : uint8_t {
    FlushQueue = 0,
    ReadBytes = 1,
    WriteBytes = 2,
    GetStatus = 3,
    GetPortState = 8,
    EscapeFunction = 9,
    TransferDone = 11,
    ViewerByte = 12,
    ViewerStart = 13,
    ShowMessage = 16,
};
inline constexpr size_t kServiceSlotCount = 17;

// The C signatures the host's services have.
using FlushQueueFn = int (*)(int16_t port, int16_t queue);
using ReadBytesFn = int16_t (*)(int16_t port, uint8_t* buffer, int16_t count);
using WriteBytesFn = int16_t (*)(int16_t port, const uint8_t* buffer, int16_t count);
using GetStatusFn = uint16_t (*)(int16_t port);
using GetPortStateFn = int (*)(int16_t port, uint8_t* deviceControlBlock);
using EscapeFunctionFn = int (*)(int16_t port, int16_t code);
using TransferDoneFn = void (*)();
using ViewerByteFn = int (*)(uint8_t byte);
using ViewerStartFn = void (*)();
using ShowMessageFn = void (*)(const char* ansiText);

// Codes of EscapeFunction.
inline constexpr int16_t kEscapeSetXon = 2;
inline constexpr int16_t kEscapeRaiseRts = 3;

// Size of the device control block that GetPortState fills; the rate word
// sits at offset 1.
inline constexpr size_t kPortStateSize = 25;

}  // namespace zv
