// Watching for a line that starts to echo once the transfer is under way.
//
// The handshake knows its own READY when it comes back: it carries this
// side's transfer number. Afterwards few READYs go out, and an echo that
// starts then (a modem that falls back to command mode, a remote shell that
// turns its echo on) would hand this side its own HEADER, DATA and CHAT
// frames as if the remote had sent them, and a side that only receives its
// own ACKs and SEEKs.
//
// A frame that arrives byte for byte like one this side sent a moment ago is
// only a hint: two real peers may send the same file at the same time. On
// the hint this side sends one extra READY reply, which carries its number;
// should that come back, the line echoes (handshake.h says what follows),
// and a real remote takes it as one more of the replies it already takes at
// any time. The reply asks the remote to take over nothing (its force bit is
// clear); probes are spaced out; and none goes while the remote may not yet
// have taken this side's crash-recovery answer, which a READY arriving after
// it would overwrite at a remote that keeps only the last one (that answer,
// a READY itself, is probe enough).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/deadline.h"

namespace zv {

struct Module;

// Frames sent recently that are remembered: enough for a full window of
// blocks and its answers, and a round trip on a slow line.
inline constexpr size_t kEchoWatchFrames = 128;

struct EchoWatchRecord {
    // What identifies a frame sent, byte for byte, without keeping it.
    struct SentFrame {
        uint8_t code = 0;
        std::array<uint8_t, 3> crc{};   // its CRC bytes as sent
        uint32_t length = 0;            // bytes from the code to the closing ESC
    };
    std::array<SentFrame, kEchoWatchFrames> sent{};
    size_t next = 0;                    // ring position of the next frame sent
    bool probeWanted = false;           // a frame of ours seems to have come back
    Deadline probeSpacing;              // no further probe before it passes
    bool recoveryAnswerOut = false;     // our crash-recovery READY may not be taken yet
    uint32_t probesSent = 0;
};

// Remembers a frame just sent, if it is of a kind worth watching for.
void NoteFrameSent(Module& m, uint8_t code, const uint8_t crc[3], size_t payloadLength, size_t lineLength);
// Looks at the frame in RxBuffer, whose code is at `codeAt`, before it is
// dispatched: true when it is byte for byte one this side sent a moment
// ago, which shows nothing of the remote.
bool WatchFrameReceived(Module& m, uint8_t code, int16_t codeAt);
// After a dispatch: sends the probe when one is wanted and may go.
void ProbeForEcho(Module& m);
// A crash-recovery READY went out; the remote's next VERIFY, DATA, CLOSE or
// HEADER shows it was taken.
void NoteRecoveryAnswerSent(Module& m);

}  // namespace zv
