// The simulator's one loop: joins endpoint A and endpoint B through two
// line directions, moving bytes with big non-blocking reads and writes in a
// single thread that sleeps in ppoll() until a descriptor, a signal or the
// line's next change in time wakes it.
//
// How a run ends:
// - a sender's end of file travels behind its last byte; once that is
//   through, the receiver gets end of file (a pty, which cannot take end of
//   file alone, is hung up once the other end has ended altogether);
// - when the carrier drops, or at the time-out, or on SIGINT/SIGTERM/SIGHUP,
//   the line hangs up: both ends are closed at once;
// - the run is over when both ends have ended and every command has exited.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "endpoint.h"
#include "line/line_direction.h"

namespace zvlinesim {

struct RunSettings {
    DirectionSettings ab;                            // the line from A to B
    DirectionSettings ba;                            // the line from B to A
    uint64_t seed = 0;                               // names the faults
    std::optional<std::chrono::nanoseconds> timeout; // the longest the run may take
};

enum class EndReason {
    Finished,     // both ends ended by themselves
    CarrierLost,  // a direction dropped its carrier after its byte count
    Timeout,      // the time-out passed; the commands were killed
    Signal,       // SIGINT, SIGTERM or SIGHUP stopped the run
    Error,        // the simulator itself failed
};

struct DirectionResult {
    DirectionCounts counts;
    bool carrierLost = false;  // this direction's byte count dropped the carrier
};

struct RunResult {
    EndReason reason = EndReason::Finished;
    int signal = 0;                          // Signal: which one
    std::string error;                       // Error: what failed
    std::chrono::duration<double> elapsed{0};
    DirectionResult ab, ba;
};

// Blocks the signals the loop waits for and ignores SIGPIPE. Call before
// opening endpoints, so that no child's exit goes unnoticed.
void PrepareSignals();

// Runs the line until it ends. The endpoints must be open.
RunResult RunLine(Endpoint& a, Endpoint& b, const RunSettings& settings);

// The simulator's exit status for a run: 124 after a time-out, 128 + signal
// when stopped by one, 3 on its own failure, else A's command's status when
// not 0, else B's, else 0.
int ExitStatus(const RunResult& result, const Endpoint& a, const Endpoint& b);

}  // namespace zvlinesim
