// The READY exchange that opens every transfer and settles its options.
//
// Both sides send hellos until one arrives from the other; each answers a
// hello with a reply; a side that receives a reply while waiting is done and
// replies once more. From the remote's READY each side takes over what the
// rules say: a forcing side's options prevail; otherwise streaming, crash
// recovery and XON/XOFF spread, and a side that sends nothing takes the
// window and block size of a remote that sends nothing either.
//
// Each side draws a random number for the transfer and sends it in every
// READY (in a field that peers do not act on). When both sides force, the
// one whose number (then its window, block size and options as a
// tie-break) is lower gives way, so both end with the same options. A READY
// that carries this side's own number is its own, come back: the line
// echoes, and there is no remote to talk to.
//
// Every READY also carries this side's announcement of the extension
// (protocol/extension.h) in another of those fields.
#pragma once

#include <array>
#include <cstdint>

#include "link/deadline.h"
#include "protocol/echo_watch.h"
#include "protocol/message_codes.h"

namespace zv {

struct Module;

// None: no READY of the remote's waits to be acted on.
enum class ReadyType : uint8_t { None = 0, Hello = 1, Reply = 2, RecoveryRuns = 3, RecoveryNew = 4 };

// Phases of HandshakeStep.
inline constexpr int16_t kHandshakeStart = 0;
inline constexpr int16_t kHandshakeWaiting = 1;
inline constexpr int16_t kHandshakeDone = 2;

inline constexpr uint8_t kStartSequence[4] = {0x0D, 'Z', 'V', '*'};

struct HandshakeRecord {
    int16_t HandshakeState = kHandshakeStart;
    Deadline retry;                                 // next hello
    Deadline giveUp;                                // "Remote not responding!"
    std::array<uint8_t, kReadySize> RemoteReady{};  // the remote's last good READY
    ReadyType RemoteReadyType = ReadyType::None;    // the remote's last READY, until acted on
    std::array<uint8_t, 8> RemoteVersion{};         // version after the product name, zero-padded
    uint16_t RemoteFileCount = 0;                   // the remote's announced batch
    // The file count of the remote's last hello or reply alone (an 'R' of
    // a crash-recovery answer sets RemoteFileCount to 1).
    uint16_t RemoteFilesAnnounced = 0;
    uint32_t RemoteByteCount = 0;
    int32_t BlockTimeBudget = 0;                    // ms: four times one block at LinkRate
    // The window the options settled on: back-offs narrow AckWindow below
    // it, runs of clean acknowledgements widen it back up to it.
    uint16_t NegotiatedWindow = 0;
    uint32_t TransferNumber = 0;                    // ours, drawn for each transfer; 0 never counts as an echo
    bool lineEchoes = false;                        // our own READY came back
    EchoWatchRecord echoWatch;                      // our frames coming back after the handshake
};

// The READY payload this side would send now.
void BuildReady(Module& m, ReadyType type, uint8_t* ready);
// The window a READY offers: its word without bit 15, which is ignored on receipt.
uint16_t ReadyWindow(const uint8_t* ready);
void SendReady(Module& m, ReadyType type);
// One more reply, which asks the remote to take over nothing: if it comes
// back, the line echoes (echo_watch.h).
void SendEchoProbe(Module& m);
// The handler of 'Q' and 'R'.
void HandleReady(Module& m);
// One step; non-zero while the handshake is under way, 0 when it is over.
int HandshakeStep(Module& m);
// The options in force, to the error log and the status window.
void ShowOptionSummary(Module& m);
// (BlockSize x 10000 / LinkRate) x 4; a rate of 0 counts as 2400 bps.
int32_t ComputeBlockTimeBudget(uint16_t blockSize, uint32_t linkRate);

}  // namespace zv
