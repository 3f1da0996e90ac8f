// The messages that steer files (SKIP, RESTART, CLOSE, END), the end of a
// batch and the sign-off.
//
// At the end each side sends END and keeps receiving until the remote's END
// has come (and a chat has gone quiet); then it finishes any incoming file,
// sends six CAN bytes and drains the line until the remote's own CAN or CR
// LF arrives or half a second passes without a byte.
//
// An END can be lost like any frame. While the line stays quiet for a
// receive time-out, END goes again (reception counts those time-outs, so
// the repeated-error limit bounds the wait); and a remote whose sign-off
// comes after every file it announced has arrived has ended its batch,
// whether or not its END got through.
#pragma once

#include <cstdint>

#include "link/deadline.h"

namespace zv {

struct Module;

// Phases of BatchEndStep and SignOffStep.
inline constexpr int16_t kBatchEndStart = 0;
inline constexpr int16_t kBatchEndWaiting = 1;
inline constexpr int16_t kBatchEndDone = 2;
inline constexpr int16_t kSignOffStart = 0;
inline constexpr int16_t kSignOffDraining = 1;
inline constexpr int16_t kSignOffDone = 2;

struct BatchEndRecord {
    bool SkipRequested = false;      // SKIP received; the transmitter clears it
    bool RestartRequested = false;   // RESTART received (or a read failed); the transmitter clears it
    bool BatchEndReceived = false;   // END received; cleared when a new incoming file is accepted
    int16_t BatchEndState = kBatchEndStart;
    int16_t SignOffState = kSignOffStart;
    Deadline signOffDeadline;        // half a second without a byte ends the drain
    uint8_t lastDrained = 0;         // the last byte drained
    bool remoteSignedOff = false;    // a run of CAN bytes came after the remote's END
    int16_t exitBeforeWait = 0;      // ExitCode when the batch end began
};

void OnSkip(Module& m);
void OnRestart(Module& m);
void OnBatchEnd(Module& m);
void OnClose(Module& m);
// Non-zero while work is left, 0 when done.
int BatchEndStep(Module& m);
// This side has sent its END and still waits for the remote's.
bool AwaitingRemoteEnd(const Module& m);
int SignOffStep(Module& m);

}  // namespace zv
