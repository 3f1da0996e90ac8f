// The message codes of the protocol: the first byte after a frame's STX.
#pragma once

#include <cstdint>

namespace zv::message {
inline constexpr uint8_t kAck = 'A';
inline constexpr uint8_t kClose = 'C';
inline constexpr uint8_t kDataFull = 'D';     // DATA with the full header
inline constexpr uint8_t kDataTable = 'E';    // DATA with the substitution table only
inline constexpr uint8_t kDataBare = 'F';     // DATA without header
inline constexpr uint8_t kChat = 'H';
inline constexpr uint8_t kSkip = 'K';
inline constexpr uint8_t kNakLong = 'M';      // accepted, never sent
inline constexpr uint8_t kNamesFrame = 'L';   // the extension's names frame, sent only when in force
inline constexpr uint8_t kNak = 'N';
inline constexpr uint8_t kHeader = 'O';
inline constexpr uint8_t kRestart = 'P';
inline constexpr uint8_t kReadyNoFiles = 'Q';
inline constexpr uint8_t kReadyWithFiles = 'R';
inline constexpr uint8_t kSeek = 'S';
inline constexpr uint8_t kVerify = 'V';
inline constexpr uint8_t kEnd = 'Z';
}  // namespace zv::message

namespace zv {

// Layout of the READY payload.
inline constexpr uint16_t kReadySize = 41;
inline constexpr size_t kReadyVersion = 0;        // 16 bytes, zero-terminated
// 16: 4 bytes, the extension's announcement (protocol/extension.h)
inline constexpr size_t kReadyWindow = 20;        // word; bit 15 ignored on receipt
inline constexpr size_t kReadyBlockSize = 22;     // word
// 24: 2 bytes, sent as zero
inline constexpr size_t kReadyTransferNumber = 26;   // long: the sender's random number for this transfer
inline constexpr size_t kReadyOptionFlags = 30;   // byte
inline constexpr size_t kReadyLinkFlags = 31;     // byte
inline constexpr size_t kReadyFileCount = 35;     // word
inline constexpr size_t kReadyByteCount = 37;     // long

// Bits of OptionFlags.
inline constexpr uint8_t kOptForce = 0x01;
inline constexpr uint8_t kOptDisableAck = 0x02;
inline constexpr uint8_t kOptXon = 0x04;
inline constexpr uint8_t kOptCrashRecovery = 0x08;
inline constexpr uint8_t kOptRecoveryAnswer = 0x10;   // ReadyType 3 and 4
inline constexpr uint8_t kOptRecoveryRuns = 0x20;     // ReadyType 3
inline constexpr uint8_t kOptMinimalBlocks = 0x40;
inline constexpr uint8_t kOptPastHello = 0x80;        // every ReadyType but the hello
// Bit of LinkFlags: the sender's escape mode, always ALT.
inline constexpr uint8_t kLinkAltEncoding = 0x02;

// Error codes of CountRepeatedError.
namespace error_code {
inline constexpr int16_t kReceiveTimeout = 101;
inline constexpr int16_t kBadData = 102;
inline constexpr int16_t kBadMessageCode = 103;
inline constexpr int16_t kBadAck = 104;
inline constexpr int16_t kAckLaterFile = 105;
inline constexpr int16_t kBadNak = 106;
inline constexpr int16_t kNakLaterFile = 107;
inline constexpr int16_t kBadSeek = 108;
inline constexpr int16_t kSeekLaterFile = 109;
inline constexpr int16_t kBadVerify = 110;
inline constexpr int16_t kBadReady = 111;
inline constexpr int16_t kBadHeader = 112;
inline constexpr int16_t kDataOtherFile = 114;
inline constexpr int16_t kDataOutOfSequence = 115;
inline constexpr int16_t kBadNamesFrame = 116;
inline constexpr int16_t kResentAfterNak = 201;
inline constexpr int16_t kFlowReleased = 202;
inline constexpr int16_t kCtsLockup = 203;
inline constexpr int16_t kTooManyTimeouts = 204;
inline constexpr int16_t kAckTimeout = 205;
inline constexpr int16_t kBlockWritten = -101;
inline constexpr int16_t kAckAdvanced = -201;
inline constexpr int16_t kBlockSent = -202;
}  // namespace error_code

}  // namespace zv
