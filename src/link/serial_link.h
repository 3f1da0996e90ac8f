// The module's only road to the line: the host's serial services, wrapped.
//
// Packets go out through a 95-byte staging buffer so that framing costs no
// host call per byte, and come in through another. Carrier loss is latched
// at its first sight and reported once. Writes that the host takes only in
// part are retried with a yield in between; the first time in a transfer
// the user is warned and may cancel.
//
// No wait here is unbounded: a port that takes nothing, or a transmit queue
// that does not shrink, for kStallSeconds ends the wait, and a stalled write
// counts as a lost line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zv {

struct Module;

inline constexpr size_t kStageSize = 95;
// Received bytes are fetched from the host in larger pieces: on a fast line
// a call per 95 bytes is much of the receiver's work.
inline constexpr size_t kRxStageSize = 4096;
inline constexpr int32_t kStallSeconds = 60;
// What the transmitter plans with as the host's transmit queue.
inline constexpr uint16_t kComQueueSize = 5000;

struct LinkRecord {
    std::array<uint8_t, 25> portState{};     // device control block read at set-up
    std::array<uint8_t, kStageSize> txStage{};
    int16_t txCount = 0;                      // bytes staged, not yet handed to the host
    std::array<uint8_t, kRxStageSize> rxStage{};
    int16_t rxCount = 0;                      // bytes read from the host into rxStage
    int16_t rxIndex = 0;                      // next byte of rxStage to hand out
    bool CarrierLostLatch = false;            // carrier loss seen; stays set for the transfer
    bool BufferWarningGiven = false;          // the small-buffer warning was shown
    // Bytes the host has taken into its transmit queue, counting on (and
    // wrapping) through the transfer: with the queue's fill it tells which
    // of the bytes written have left the queue.
    uint32_t BytesQueued = 0;
};

void ComSetup(Module& m);
void ComApplyFlow(Module& m);
void ComReleaseXoff(Module& m);
void ComRaiseRts(Module& m);
// 1 may send, 0 held by CTS.
int ComCtsReady(Module& m);
uint16_t ComReadPending(Module& m);
uint16_t ComWritePending(Module& m);
inline uint16_t ComQueueSize() { return kComQueueSize; }
// Bytes read; 0 or less: none.
int16_t ComReadStr(Module& m, uint8_t* buffer, int16_t count);
void ComWriteChar(Module& m, uint8_t byte);
void ComWriteStr(Module& m, const uint8_t* data, size_t count);
// Six CAN bytes outside any frame: the cancel and the sign-off.
void ComSendCancelRun(Module& m);
// Empties the transmit queue, then sends two ESC bytes.
void ComCancel(Module& m);
// Waits until the transmit queue is empty or the carrier is gone.
void ComDrain(Module& m, uint16_t code);
// 1 lost, 0 present.
int ComCarrierLost(Module& m);

void StagePut(Module& m, uint8_t byte);
// The same as StagePut for each byte in turn, but whole stages go to the host
// in larger writes.
void StageRun(Module& m, const uint8_t* data, size_t count);
void StageFlush(Module& m);
// The next received byte, or nothing when the host has none.
std::optional<uint8_t> StageGet(Module& m);
// The received bytes staged and not yet taken, read from the host when none
// are left; empty when the host has none. Valid until the next staging call.
std::span<const uint8_t> StagePeek(Module& m);
// Takes the first `count` bytes of what StagePeek showed.
void StageTake(Module& m, size_t count);

// Runs at the end of every driver slice.
void IdlePoll(Module& m, uint16_t code);
// The debug line of the port's state.
void ComStatus(Module& m, uint16_t code);

}  // namespace zv
