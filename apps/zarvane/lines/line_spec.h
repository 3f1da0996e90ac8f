// What a line spec names, parsed without touching anything, so the forms
// can be checked (and fuzzed) apart from opening them.
//
// Forms:
//   DEVICE[:RATE]            a serial device or pty (an absolute path), raw 8N1
//   exec:COMMAND             a command run through /bin/sh, its stdin/stdout the line
//   tcp:HOST:PORT            a TCP connection
//   listen:[HOST:]PORT       the first allowed TCP connection on the port;
//                            without a HOST, on the loopback address only
//   telnet:HOST:PORT         a TCP connection speaking telnet (binary mode)
//   telnet-listen:[HOST:]PORT  the same, accepting one connection
//   stdio                    this program's own stdin/stdout (run as another
//                            terminal program's external protocol)
//   fd:N                     an inherited descriptor, both ways
// A HOST may be an IPv6 address in brackets: tcp:[::1]:2000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarvane {

struct LineSpec {
    enum class Kind { Device, Exec, Connect, Listen, Stdio, Descriptor };
    Kind kind = Kind::Stdio;
    std::string path;      // Device: the device; Exec: the command
    uint32_t rate = 0;     // Device: bits per second, 0 = keep the device's own
    std::string host;      // Connect/Listen
    std::string port;      // Connect/Listen
    bool telnet = false;   // Connect/Listen: telnet on top of TCP
    int fd = -1;           // Descriptor
};

// The line `text` names, or nullopt with `error` saying what is wrong.
std::optional<LineSpec> ParseLineSpec(const std::string& text, std::string& error);

// What the module's logs call a line that has no modem rate (a TCP
// connection, a command's pipes; stdio and fd:N when `descriptorHasRate`
// is false), so that they name it instead of a rate; nullopt for a serial
// device or pty, and a descriptor that is a terminal with a speed of its
// own. A command is not shown: its words may hold what the logs should not.
std::optional<std::string> RatelessLineName(const LineSpec& spec, bool descriptorHasRate);

// The speed a modem line is planned with where nothing else says one: a
// telnet line (often a modem or a terminal server's serial port behind it)
// and a serial device whose own speed is none of the standard ones.
inline constexpr uint32_t kModemLineRate = 115200;
// What a line whose speed nothing says is told: the fastest --rate takes.
// The module reads it as its top rate code, the one its wide window start
// answers to, and the window then follows what the acknowledgements show,
// as on TCP; the host gathers input at the speed the bytes are measured to
// come at, not at this one (TransferOptions::rateUnsaid).
inline constexpr uint32_t kUnsaidLineRate = 100000000;

// The speed in bits per second a line of `spec` is told: `givenRate`
// (--rate) where the user gave one; else, for stdio and fd:N,
// `terminalRate`, the speed of the terminal the descriptor is (0: not a
// terminal, or a speed none of the standard ones); a device's rate from
// its spec; kModemLineRate for telnet; kUnsaidLineRate for the rest (TCP,
// a command's pipes, a pipe or socket on stdio or fd:N). A device opened
// without a rate is told its own speed once it is open, over this.
uint32_t LineRate(const LineSpec& spec, std::optional<uint32_t> givenRate, uint32_t terminalRate);

// What --help and errors show.
inline constexpr const char* kLineForms =
    "DEVICE[:RATE], exec:COMMAND, tcp:HOST:PORT, listen:[HOST:]PORT, telnet:HOST:PORT, "
    "telnet-listen:[HOST:]PORT, stdio or fd:N";

}  // namespace zarvane
