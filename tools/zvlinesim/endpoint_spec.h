// The text that names one end of the simulated line, taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zvlinesim {

struct EndpointSpec {
    enum class Kind {
        Exec,     // a command run through /bin/sh -c; its stdin/stdout is the line
        Pty,      // a new pty pair; a program opens the slave as its device
        Connect,  // a TCP connection made to host:port
        Listen,   // one TCP connection accepted on host:port
    };
    Kind kind;
    std::string command;  // Exec: the command line as given
    std::string host;     // Connect, Listen: name or address, without brackets
    std::string port;     // Connect, Listen: decimal port; 0 lets Listen pick a free one
};

// exec:COMMAND, pty, tcp:HOST:PORT or listen:[HOST:]PORT. A listener without
// HOST takes connections from this machine only.
std::optional<EndpointSpec> ParseEndpointSpec(std::string_view text, std::string& error);

}  // namespace zvlinesim
