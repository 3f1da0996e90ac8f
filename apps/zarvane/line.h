// The line a transfer runs on, as the host sees it: bytes in, bytes out
// through the host's own transmit queue (the "COM buffer"), and whether the
// far end is still there.
//
// Forms of a line spec:
//   DEVICE[:RATE]       a serial device or pty (an absolute path), raw 8N1
//   exec:COMMAND        a command run through /bin/sh, its stdin/stdout the line
//   tcp:HOST:PORT       a TCP connection
//   listen:[HOST:]PORT  the first TCP connection accepted on the port
//   stdio               this program's own stdin/stdout (run as another
//                       terminal program's external protocol)
//   fd:N                an inherited descriptor, both ways
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zarvane {

class Line {
public:
    ~Line();
    // The line, or nullopt with `error` saying why.
    static std::optional<Line> Open(const std::string& spec, std::string& error);
    Line(Line&& other) noexcept;
    Line& operator=(Line&&) = delete;

    // Moves queued bytes to the line and received bytes into the receive
    // buffer, without blocking. True when anything moved.
    bool Pump();
    // Waits up to `milliseconds` for the line to be readable or writable.
    void Wait(int milliseconds);

    size_t Take(uint8_t* buffer, size_t count);        // from the receive buffer
    size_t Queue(const uint8_t* data, size_t count);   // into the transmit queue, as room allows
    void FlushQueue() { txQueue_.clear(); }
    size_t received() const { return rxBuffer_.size(); }
    size_t queued() const { return txQueue_.size(); }
    bool lost() const { return lost_; }
    size_t comBuffer = 16384;

private:
    Line(int readFd, int writeFd, pid_t child);
    int readFd_ = -1;
    int writeFd_ = -1;
    pid_t child_ = -1;
    bool lost_ = false;
    std::deque<uint8_t> rxBuffer_;
    std::deque<uint8_t> txQueue_;
};

}  // namespace zarvane
