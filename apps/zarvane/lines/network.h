// TCP endpoints of a line: one connection made, or the first one accepted.
#pragma once

#include <string>

namespace zarvane {

// A connected socket, or -1 with `error` saying why.
int ConnectTcp(const std::string& host, const std::string& port, std::string& error);
// Listens on the address, accepts one connection and stops listening.
int AcceptTcp(const std::string& host, const std::string& port, std::string& error);

}  // namespace zarvane
