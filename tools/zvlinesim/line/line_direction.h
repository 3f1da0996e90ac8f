// One direction of the simulated serial line, in simulated time: bytes the
// sender hands over go through the faults, leave at the line rate, arrive
// after the latency and wait there until the receiver takes them. The caller
// owns the clock: it passes the time to every call, so tests step it freely.
//
// Buffering is bounded: Room() says how much the sender may hand over, and a
// receiver that does not take its bytes soon makes it zero (the sender is
// held, as with hardware flow control). A slow receiving end instead (a
// share of the line rate below 1) holds no one: bytes that arrive while its
// small buffer is full are lost, an overrun.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "common/byte_queue.h"
#include "line/fault_injector.h"
#include "line/line_settings.h"

namespace zvlinesim {

using zv::ByteQueue;

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

struct DirectionCounts {
    uint64_t bytesIn = 0;         // bytes the sender handed over
    uint64_t bytesOut = 0;        // bytes the receiver took
    uint64_t bytesDiscarded = 0;  // bytes that never reached the receiver: it had gone, or the line hung up
    uint64_t bytesOverrun = 0;    // bytes that arrived while the slow receiving end's buffer was full
    FaultCounts faults;
};

class LineDirection {
public:
    // Bytes a direction holds at most before it stops taking more.
    static constexpr size_t kBufferLimit = size_t{1} << 20;

    // direction numbers the fault streams: 0 for A to B, 1 for B to A.
    LineDirection(const DirectionSettings& settings, uint64_t seed, uint64_t direction, Time start);

    // How many bytes the sender may hand over now.
    size_t Room() const;
    // Whether the sender is worth reading from: a line whose buffer is
    // nearly full waits until a good part of it has drained, as a serial
    // driver wakes its writer only below a mark. Reading the few bytes each
    // pacing step frees would wake the simulator (and refill the sender's
    // pipe) twice as often for nothing.
    bool TakesMore() const { return Room() >= refill_; }
    // The sender hands over bytes at time now.
    void Send(std::span<const uint8_t> bytes, Time now);
    // The sender has finished: no more bytes, and no more noise either.
    void EndOfSending() { sending_ = false; }

    // Lets time pass up to now: bytes leave at the line rate, arrive after
    // the latency, and timed noise appears.
    void Advance(Time now);
    // Bytes that have arrived and wait for the receiver.
    std::span<const uint8_t> Arrived() const;
    // The receiver took count bytes from the front of Arrived().
    void Take(size_t count);
    // The receiver has gone: what waits and whatever comes later is dropped.
    void ReceiverGone();

    // When Advance would next change something, if it ever will.
    std::optional<Time> NextChange() const;
    // Nothing in the line: all that was sent has been taken or dropped.
    bool Empty() const { return queue_.empty() && endBuffer_.empty() && passedOn_.empty(); }
    // Both ends are done with the line: the sender ended and all is through.
    bool Finished() const { return !sending_ && Empty(); }
    // The carrier has dropped: the configured number of bytes has arrived.
    bool CarrierLost() const { return dropAfter_ && counts_.bytesOut >= *dropAfter_; }
    // The line hangs up: whatever is still in it is dropped.
    void HangUp();

    DirectionCounts counts() const;

private:
    void Pace(Time now);
    // The slow receiving end: arrived bytes enter its buffer (or are lost)
    // and leave it for the receiver at its share of the line rate.
    void Overrun(Time now);
    void Discard();

    double bytesPerSecond_;                 // 0 = unlimited
    double quantum_;                        // bytes that make a pacing step worth waking for
    double burst_;                          // most bytes the line may send at once after an idle spell
    uint64_t sendBuffer_;                   // most bytes waiting to leave before the sender is held
    size_t refill_;                         // room that makes reading the sender worth it
    std::chrono::nanoseconds latency_;
    std::optional<uint64_t> dropAfter_;
    FaultInjector faults_;
    bool timedNoise_;
    std::optional<Time> nextNoise_;         // when the next timed noise burst appears

    ByteQueue queue_;                       // bytes in the line, from the oldest not yet taken
    uint64_t queued_ = 0;                   // stream position after the last byte put in the line
    uint64_t sent_ = 0;                     // stream position up to which bytes have left the sender
    uint64_t arrived_ = 0;                  // stream position up to which bytes have arrived
    uint64_t taken_ = 0;                    // stream position up to which the receiver took them
    double tokens_ = 0;                     // bytes the line rate allows to leave now
    Time paced_;                            // when tokens_ was last brought up to date
    bool busy_ = false;                     // bytes were left waiting then: the line kept sending
    struct Arrival {
        uint64_t end;                       // stream position up to which bytes arrive
        Time at;                            // when they arrive
    };
    std::deque<Arrival> inFlight_;          // bytes sent but not yet arrived, oldest first
    bool sending_ = true;                   // the sender may still hand over bytes
    bool receiverGone_ = false;
    DirectionCounts counts_;

    // The slow receiving end, when receiverShare is below 1: arrived bytes
    // leave queue_ for its buffer at once; Arrived() is then what it passed on.
    double takeRate_ = 0;                   // bytes a second it passes on; 0 = no slow end
    double takeBurst_ = 0;                  // most it may pass on at once after a quiet spell
    uint64_t receiveBuffer_ = 0;
    ByteQueue endBuffer_;                   // bytes in its buffer
    ByteQueue passedOn_;                    // bytes it passed on, for the receiver to take
    double takeTokens_ = 0;
    Time takePaced_;
};

}  // namespace zvlinesim
