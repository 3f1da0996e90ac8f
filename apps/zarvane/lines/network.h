// TCP endpoints of a line: one connection made, or the first allowed one
// accepted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lines/allowed_peers.h"

namespace zarvane {

struct ListenOptions {
    // Only these may connect (empty: anyone who reaches the address).
    // Others are closed before a byte is spoken, and the wait goes on.
    std::vector<PeerNetwork> allow;
    // Told, one line each: where the line listens (and whether beyond this
    // machine), who connected, who was refused, and for an outgoing
    // connection, whom it reached.
    std::function<void(const std::string&)> note;
};

// A connected socket, or -1 with `error` saying why.
int ConnectTcp(const std::string& host, const std::string& port, std::string& error);
// Listens on the address, accepts one allowed connection and stops
// listening.
int AcceptTcp(const std::string& host, const std::string& port, const ListenOptions& options, std::string& error);

}  // namespace zarvane
