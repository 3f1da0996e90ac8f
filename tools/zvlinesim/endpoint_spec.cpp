/*
 * Recognises an endpoint by its prefix and checks the form of the rest, without looking up a host
 * or running a command. Each branch returns a filled spec or sets error and returns nullopt;
 * fields that a kind does not use stay empty.
 */
#include "endpoint_spec.h"

#include <charconv>

namespace zvlinesim {

namespace {

// from_chars stops at the first non-digit, so the end check rejects "80x"; "70000" parses but
// fails the range check, and a number too big for unsigned sets ec.
bool ValidPort(std::string_view port, bool zeroAllowed) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return !port.empty() && ec == std::errc() && end == port.data() + port.size() && value <= 65535 &&
           (zeroAllowed || value > 0);
}

// Splits HOST:PORT at the last colon; an IPv6 address comes in brackets.
bool SplitHostPort(std::string_view text, std::string& host, std::string& port) {
    // "[::1]:80" gives host ::1 and port 80. Without a colon the outputs stay untouched.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = text.substr(0, colon);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    host = std::string(name);
    port = std::string(text.substr(colon + 1));
    return true;
}

}  // namespace

std::optional<EndpointSpec> ParseEndpointSpec(std::string_view text, std::string& error) {
    EndpointSpec spec{};
    if (text.starts_with("exec:")) {
        spec.kind = EndpointSpec::Kind::Exec;
        spec.command = std::string(text.substr(5));
        if (spec.command.find_first_not_of(" \t") == std::string::npos) {
            error = "exec: needs a command";
            return std::nullopt;
        }
        return spec;
    }
    if (text == "pty") {
        spec.kind = EndpointSpec::Kind::Pty;
        return spec;
    }
    if (text.starts_with("tcp:")) {
        spec.kind = EndpointSpec::Kind::Connect;
        if (!SplitHostPort(text.substr(4), spec.host, spec.port) || spec.host.empty() || !ValidPort(spec.port, false)) {
            error = "tcp: wants HOST:PORT with a port from 1 to 65535, not '" + std::string(text.substr(4)) + "'";
            return std::nullopt;
        }
        return spec;
    }
    if (text.starts_with("listen:")) {
        spec.kind = EndpointSpec::Kind::Listen;
        std::string_view rest = text.substr(7);
        bool split = rest.find(':') != std::string_view::npos && SplitHostPort(rest, spec.host, spec.port);
        if (!split) {
            spec.host = "127.0.0.1";
            spec.port = std::string(rest);
        }
        if (spec.host.empty() || !ValidPort(spec.port, true)) {
            error = "listen: wants [HOST:]PORT with a port from 0 to 65535, not '" + std::string(rest) + "'";
            return std::nullopt;
        }
        return spec;
    }
    error = "'" + std::string(text) + "' is not an endpoint: use exec:COMMAND, pty, tcp:HOST:PORT or listen:[HOST:]PORT";
    return std::nullopt;
}

}  // namespace zvlinesim
