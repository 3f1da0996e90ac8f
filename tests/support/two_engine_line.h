// Two module instances joined by a simulated full-duplex line: the base of
// every end-to-end protocol test.
//
// Each direction is the line simulator's own (tools/zvlinesim/line): each
// host's COM buffer drains onto it at the line's rate (10 bits a byte), and
// bytes arrive after the latency through its seeded faults (bit errors, lost
// bytes, noise bursts, a slow receiving end, carrier loss after a number of
// bytes), so a run is the same every time and the same as zvlinesim's line
// with that seed. What only a test needs, faults aimed at chosen frames, is
// added here before the bytes enter the line. Simulated time moves a millisecond per round of slices, and while a
// module waits inside a slice (a drain, a back-off pause, a full COM
// buffer) its host's services let time, the line and the other engine move.
//
//   LineOptions options;
//   options.bitsPerSecond = 19200;
//   TwoEngineLine line(options);
//   line.a.SetSetting("BlockSize", "4096");
//   line.StartBoth();
//   auto run = line.Run();
//   EXPECT_TRUE(run.finished);
//   EXPECT_EQ(line.a.exitCode(), 4);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "line/line_direction.h"
#include "line/random.h"
#include "support/engine.h"
#include "support/sim_clock.h"

namespace zv::test {

struct LineFaults {
    // The line's own faults, those of zvlinesim's line.
    double bitErrorRate = 0;      // chance that any one bit flips
    double lostByteRate = 0;      // chance that a byte vanishes
    double noiseBurstRate = 0;    // chance, per byte, that a burst of noise follows it
    int noiseBurstMax = 16;       // longest burst, bytes
    int64_t carrierLossAfter = -1;   // bytes delivered before both carriers drop; -1: never
    // Faults aimed at the protocol's frames, added before the line's own.
    double framingHitRate = 0;    // chance that an STX or ESC byte gets one bit flipped
    // Frames lost whole on purpose: each entry names a message code and
    // which of this direction's frames with that code (1 = the first) never
    // arrives, from its STX to its closing ESC.
    std::vector<std::pair<char, int>> framesLost;
    // Every frame with one of these codes is lost.
    std::string codesLost;
    // Message codes hit on purpose: the code byte of this direction's
    // `nth` frame with code `code` arrives XORed with `flip`.
    struct CodeHit {
        char code;
        int nth;
        uint8_t flip;
    };
    std::vector<CodeHit> codeHits;
    // A slow receiving end without flow control (the line's): it takes
    // bytes at this share of the line rate into a buffer of receiveBuffer
    // bytes, and what arrives while that is full is lost (an overrun).
    // 1: it keeps up.
    double receiverShare = 1;
    size_t receiveBuffer = 4096;
};

struct LineOptions {
    uint32_t bitsPerSecond = 115200;   // both directions
    int latencyMs = 0;
    uint64_t seed = 1;
    LineFaults aToB;
    LineFaults bToA;
    size_t comBuffer = 16384;          // each host's transmit queue
    // An echoing line: what a sends comes back to a (through the faults of
    // aToB), and b hears nothing.
    bool echoToA = false;
};

struct LineStats {
    uint64_t carried = 0;        // bytes that left the sender's COM buffer
    uint64_t delivered = 0;      // bytes that reached the receiver
    uint64_t bitsFlipped = 0;
    uint64_t bytesLost = 0;
    uint64_t noiseBytes = 0;
    uint64_t framingHits = 0;
    uint64_t framesLost = 0;      // frames lost whole on purpose
    uint64_t codesHit = 0;        // message codes hit on purpose
    uint64_t bytesOverrun = 0;    // lost at a slow receiving end
};

class TwoEngineLine {
public:
    explicit TwoEngineLine(LineOptions options = {});
    ~TwoEngineLine();
    TwoEngineLine(const TwoEngineLine&) = delete;
    TwoEngineLine& operator=(const TwoEngineLine&) = delete;

    // Starts both engines; a sending engine names its offered files.
    void StartBoth(bool aSends = true, bool bSends = true);

    struct Result {
        bool finished = false;    // every started engine told its host it is done
        int64_t elapsedMs = 0;    // simulated time of the run
    };
    // Rounds of slices until every started engine has finished or the
    // simulated time limit has passed.
    Result Run(int64_t limitMs = 30 * 60 * 1000);
    // The same, stopping early once `stop` holds after a round.
    Result RunUntil(const std::function<bool()>& stop, int64_t limitMs = 30 * 60 * 1000);
    // Runs the started engines until both are through the handshake (in
    // their batch or later); false when the limit came first.
    bool RunPastHandshake(int64_t limitMs = 60 * 1000);
    static bool PastHandshake(const Engine& e);

    // From now on the line echoes: what a sends comes back to a (bytes on
    // their way included), and b hears nothing more.
    void EchoToA() { aToB_.to = &a.host; }

    LineStats statsAToB() const { return aToB_.Stats(); }
    LineStats statsBToA() const { return bToA_.Stats(); }

    SimClock clock;
    Engine a;
    Engine b;

private:
    struct Direction {
        FakeHost* from = nullptr;
        FakeHost* to = nullptr;
        LineFaults faults;
        std::optional<zvlinesim::LineDirection> line;
        std::optional<zvlinesim::Random> framingRandom;   // for framingHitRate
        uint64_t carried = 0;         // bytes taken from the sender's COM buffer
        uint64_t framingHits = 0;
        uint64_t framesLost = 0;
        uint64_t codesHit = 0;
        // The frame being carried, for losing chosen frames whole.
        bool dropping = false;        // the frame's bytes are lost up to its ESC
        std::vector<int> codeCount = std::vector<int>(256, 0);   // frames seen per code
        std::vector<int> hitCount = std::vector<int>(256, 0);    // the same, for code hits
        uint8_t nextHit = 0;          // XORed into the next byte: the code of a frame hit

        LineStats Stats() const;
    };

    void SetUp(Direction& d, FakeHost& from, FakeHost& to, const LineFaults& faults, uint64_t number);
    void Advance(int64_t milliseconds);
    // Hands the sender's bytes to the line while it takes them, through
    // the frame faults.
    void Feed(Direction& d, zvlinesim::Time now);
    void Deliver(Direction& d);
    // Whether this byte belongs to a frame that is to be lost.
    bool LoseFrameByte(Direction& d, uint8_t byte);
    // Applies a chosen code hit to this byte, and arms one for the code
    // that follows it when it is an STX.
    uint8_t HitCode(Direction& d, uint8_t byte);
    uint8_t HitFraming(Direction& d, uint8_t byte);
    void WhileWaiting();
    void DropCarrier();
    zvlinesim::Time Now() const;

    LineOptions options_;
    Direction aToB_;
    Direction bToA_;
    bool carrierLost_ = false;
    int waitDepth_ = 0;
};

}  // namespace zv::test
