// The driver's states, as the module leaves them in the transfer record
// after each slice, and the transfer's result codes.
#pragma once

#include <cstdint>

namespace zv {

enum class DriverState : uint8_t {
    Announce = 0,
    Handshake = 1,
    BatchStart = 2,
    Sending = 3,
    BatchEnd = 4,
    SignOff = 5,
    Finished = 6,
};

// The transfer's result codes.
namespace exit_code {
inline constexpr int16_t kClean = 0;
inline constexpr int16_t kLocalCancel = 1;
inline constexpr int16_t kRemoteCancel = 2;
inline constexpr int16_t kNothingMoved = 4;
inline constexpr int16_t kNoResponse = 5;
inline constexpr int16_t kCarrierLost = 10;
inline constexpr int16_t kCtsLockup = 11;
inline constexpr int16_t kRepeatedErrors = 13;
}  // namespace exit_code

// What HostStatus holds: from the start of a transfer, and after a clean end.
inline constexpr uint8_t kHostStatusRunning = 3;
inline constexpr uint8_t kHostStatusClean = 2;

}  // namespace zv
