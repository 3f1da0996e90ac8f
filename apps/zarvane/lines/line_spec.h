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
// connection, a command's pipes; stdio and fd:N when `descriptorIsTerminal`
// is false), so that they name it instead of a rate; nullopt for a serial
// device or pty, and a descriptor that is a terminal. A command is not
// shown: its words may hold what the logs should not.
std::optional<std::string> RatelessLineName(const LineSpec& spec, bool descriptorIsTerminal);

// What --help and errors show.
inline constexpr const char* kLineForms =
    "DEVICE[:RATE], exec:COMMAND, tcp:HOST:PORT, listen:[HOST:]PORT, telnet:HOST:PORT, "
    "telnet-listen:[HOST:]PORT, stdio or fd:N";

}  // namespace zarvane
