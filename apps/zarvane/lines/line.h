// The line a transfer runs on, as the host sees it: bytes in, bytes out
// through the host's own transmit queue (the "COM buffer"), and whether the
// far end is still there. The forms of a line spec are in line_spec.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_queue.h"
#include "lines/line_spec.h"
#include "lines/network.h"
#include "lines/serial_device.h"
#include "lines/telnet.h"

namespace zarvane {

using zv::ByteQueue;

struct LineOptions {
    bool rtsCts = false;   // serial devices: RTS/CTS flow control
    bool local = false;    // serial devices: do not watch carrier (DCD)
    ListenOptions listen;  // listening lines: who may connect, and what is said
};

class Line {
public:
    ~Line();
    // The line, or nullopt with `error` saying why.
    static std::optional<Line> Open(const std::string& spec, const LineOptions& options, std::string& error);
    Line(Line&& other) noexcept;
    Line& operator=(Line&&) = delete;

    // Moves queued bytes to the line and received bytes into the receive
    // buffer, without blocking. True when anything moved.
    bool Pump();
    // Only the receiving half of Pump, so bytes the module writes a few at
    // a time gather into large writes. A read that found nothing is not
    // tried again for a fraction of a millisecond: the module asks far more
    // often than bytes come.
    bool PumpIn();
    // Waits up to `milliseconds` for the line to be readable, or writable
    // while bytes wait to go; `extraFd` (>= 0) wakes it too.
    void Wait(int milliseconds, int extraFd = -1);
    void WaitMicroseconds(int microseconds, int extraFd = -1);
    // Sleeps for `microseconds` while received bytes gather, woken only by
    // `extraFd` or by the line taking output; the next read then reads
    // what gathered.
    void Gather(int microseconds, int extraFd = -1);

    size_t Take(uint8_t* buffer, size_t count);        // from the receive buffer
    // Puts bytes back at the front of the receive buffer: the next Take
    // returns them first, before anything received since.
    void Unread(const uint8_t* data, size_t count);
    // Into the transmit queue, as room allows; on a line that is gone the
    // bytes are taken and dropped.
    size_t Queue(const uint8_t* data, size_t count);
    // Drops what waits to go; bytes already on their way to the wire (a
    // telnet escape half sent, say) still go.
    void FlushQueue() { txQueue_.Clear(); }
    size_t received() const { return rxBuffer_.size(); }
    // Bytes read from the line since it opened.
    uint64_t receivedTotal() const { return receivedTotal_; }
    // What waits to go: the host's queue and what the kernel holds unsent.
    size_t unsent() const;
    size_t queued() const { return txQueue_.size(); }
    // Bytes wait to go, and the line has not taken any since a write found
    // it full: nothing more is tried until a wait sees it writable.
    bool outputBlocked() const { return !writable_ && !(txQueue_.empty() && wire_.empty()) && !lost_; }
    bool lost() const { return lost_; }
    // A serial device's speed (given, else the device's own); 0 otherwise.
    uint32_t deviceRate() const { return deviceRate_; }

    // Modem lines of a serial device, read at most every few milliseconds;
    // a dropped carrier makes the line lost unless it is a local one.
    bool HeldByCts();
    void ReleaseXoff();
    void RaiseRts();

    size_t comBuffer = 16384;

    // What the line keeps for the module at most: past it the line is not
    // read until the module takes some, so the kernel and the sender hold
    // back a peer that floods instead of this process's memory.
    static constexpr size_t kReceiveLimit = 256 * 1024;
    // Telnet answers and encoded data waiting for the peer to read them;
    // a peer that asks on and never reads is dropped past it.
    static constexpr size_t kWireLimit = 64 * 1024;

private:
    Line(int readFd, int writeFd, pid_t child);
    void WatchModem();
    void Received(const uint8_t* data, size_t count);
    bool WriteSome();
    bool ReadSome();
    bool ReadIfDue(std::chrono::steady_clock::time_point now);
    void Poll(int microseconds, int extraFd, bool watchInput);
    size_t ReceiveRoom() const;
    size_t KernelUnsent() const;

    int readFd_ = -1;
    int writeFd_ = -1;
    pid_t child_ = -1;
    bool lost_ = false;
    bool socket_ = false;
    bool device_ = false;
    bool local_ = true;
    bool rtsCts_ = false;
    bool ctsHeld_ = false;
    uint32_t deviceRate_ = 0;
    std::chrono::steady_clock::time_point modemReadAt_{};
    std::chrono::steady_clock::time_point nextReadAt_{};
    std::chrono::steady_clock::time_point nextWriteAt_{};
    bool readable_ = true;   // a wait saw bytes (or the end) since the last read
    // No write since the last one that found the line full, or a wait saw
    // it writable: writes into a full pipe or tty are not retried blindly.
    bool writable_ = true;
    uint64_t receivedTotal_ = 0;
    // Whether the kernel answers how much of the output it still holds
    // (ttys and sockets); a pipe does not, and is not asked again.
    mutable bool kernelCounts_ = true;
    ByteQueue rxBuffer_;
    ByteQueue txQueue_;      // data as the module wrote it
    // Telnet lines: the codec, and encoded bytes (whole escapes, and the
    // codec's replies) on their way to the socket.
    std::unique_ptr<TelnetCodec> telnet_;
    ByteQueue wire_;
};

}  // namespace zarvane
