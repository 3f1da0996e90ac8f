/*
 * Turns the text of a line spec into a LineSpec and derives from that struct a name for logs and a
 * speed. ParseLineSpec tries the fixed word, then the prefixed forms, then an absolute path, and
 * each branch returns as soon as its form is recognised, so a malformed "tcp:" text never falls
 * through to another form. RatelessLineName and LineRate work only on the finished struct and on
 * what the caller passes about the descriptor. Nothing here opens, resolves or checks that a host,
 * device or command exists.
 */
#include "lines/line_spec.h"

#include <charconv>

namespace zarvane {

namespace {

// Writes `rest` only on a match. A text shorter than the prefix compares unequal, so it needs no
// length check.
bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
    std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0) return false;
    rest = text.substr(p.size());
    return true;
}

// Succeeds only when the whole text is one decimal number that fits the type: "12a" stops
// from_chars before the end and is refused. By then `value` may already hold 12, so callers must
// not use it after false.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// A port that reads as a number must lie in 1 to 65535, so "0" and "70000" fail. A word such as
// "http" isn't a number and passes as a service name, left for the resolver to look up.
bool ValidPort(const std::string& port) {
    unsigned value = 0;
    return ParseNumber(port, value) ? value >= 1 && value <= 65535 : !port.empty() && port.find(':') == std::string::npos;
}

// HOST:PORT, or PORT alone where a default host is allowed; an IPv6 host
// comes in brackets.
bool SplitHostPort(const std::string& text, const char* defaultHost, LineSpec& spec) {
    // The last colon splits, since an IPv6 host has colons of its own: "[::1]:2000" gives "[::1]"
    // and "2000", and the brackets then come off to leave "::1".
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        if (!defaultHost) return false;
        spec.host = defaultHost;
        spec.port = text;
    } else {
        spec.host = text.substr(0, colon);
        spec.port = text.substr(colon + 1);
        if (spec.host.size() >= 2 && spec.host.front() == '[' && spec.host.back() == ']')
            spec.host = spec.host.substr(1, spec.host.size() - 2);
        // An empty host, as in ":2000", counts as none given: it takes the default, or fails where
        // the form has no default.
        if (spec.host.empty()) {
            if (!defaultHost) return false;
            spec.host = defaultHost;
        }
    }
    return ValidPort(spec.port);
}

}  // namespace

std::optional<LineSpec> ParseLineSpec(const std::string& text, std::string& error) {
    LineSpec spec;
    std::string rest;
    if (text == "stdio") {
        spec.kind = LineSpec::Kind::Stdio;
        return spec;
    }
    if (StartsWith(text, "fd:", rest)) {
        spec.kind = LineSpec::Kind::Descriptor;
        // from_chars accepts a minus sign for an int, so "-1" parses and has to be caught by the
        // sign test.
        if (!ParseNumber(rest, spec.fd) || spec.fd < 0) {
            error = "fd: needs a descriptor number, not '" + rest + "'";
            return std::nullopt;
        }
        return spec;
    }
    if (StartsWith(text, "exec:", rest)) {
        spec.kind = LineSpec::Kind::Exec;
        spec.path = rest;
        if (rest.find_first_not_of(" \t") == std::string::npos) {
            error = "exec: needs a command";
            return std::nullopt;
        }
        return spec;
    }
    struct Network {
        const char* prefix;
        LineSpec::Kind kind;
        bool telnet;
        const char* defaultHost;
    };
    // The order of the rows doesn't matter: each prefix includes its colon, so "telnet:" can't
    // match a text starting with "telnet-listen:". A null default host makes HOST mandatory.
    static constexpr Network kNetworks[] = {
        {"tcp:", LineSpec::Kind::Connect, false, nullptr},
        {"listen:", LineSpec::Kind::Listen, false, "127.0.0.1"},
        {"telnet:", LineSpec::Kind::Connect, true, nullptr},
        {"telnet-listen:", LineSpec::Kind::Listen, true, "127.0.0.1"},
    };
    for (const Network& network : kNetworks) {
        if (!StartsWith(text, network.prefix, rest)) continue;
        spec.kind = network.kind;
        spec.telnet = network.telnet;
        if (!SplitHostPort(rest, network.defaultHost, spec)) {
            error = std::string(network.prefix) + (network.defaultHost ? " needs [HOST:]PORT" : " needs HOST:PORT") +
                    ", not '" + rest + "'";
            return std::nullopt;
        }
        return spec;
    }
    if (!text.empty() && text.front() == '/') {
        spec.kind = LineSpec::Kind::Device;
        spec.path = text;
        size_t colon = text.rfind(':');
        // Only digits after the last colon make a rate. "/dev/ttyS0:9600" splits into path and
        // 9600, while a path ending in ":1.0" or in a bare colon stays whole.
        if (colon != std::string::npos && colon + 1 < text.size() &&
            text.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            spec.path = text.substr(0, colon);
            // An explicit 0 is refused because a rate of 0 in the spec already means that none was
            // given. A number too large for 32 bits fails in ParseNumber.
            if (!ParseNumber(text.substr(colon + 1), spec.rate) || spec.rate == 0) {
                error = "bad rate in '" + text + "'";
                return std::nullopt;
            }
        }
        return spec;
    }
    error = "unknown line '" + text + "' (use " + kLineForms + ")";
    return std::nullopt;
}

std::optional<std::string> RatelessLineName(const LineSpec& spec, bool descriptorHasRate) {
    std::string tcp = spec.telnet ? "telnet" : "tcp";
    // Puts back the brackets that parsing removed, so that "::1" and port 2000 read as
    // "tcp:[::1]:2000" and the port stays distinguishable.
    std::string host = spec.host.find(':') != std::string::npos ? "[" + spec.host + "]" : spec.host;
    switch (spec.kind) {
        case LineSpec::Kind::Device: return std::nullopt;
        case LineSpec::Kind::Exec: return "a command's pipes (exec:)";
        case LineSpec::Kind::Connect: return tcp + ":" + host + ":" + spec.port;
        case LineSpec::Kind::Listen: return tcp + " connection taken on " + (host.empty() ? "" : host + ":") + spec.port;
        case LineSpec::Kind::Stdio:
            if (descriptorHasRate) return std::nullopt;
            return "stdio, not a terminal";
        case LineSpec::Kind::Descriptor:
            if (descriptorHasRate) return std::nullopt;
            return "fd:" + std::to_string(spec.fd) + ", not a terminal";
    }
    return std::nullopt;
}

// `givenRate` wins even over a rate in the device spec: "/dev/ttyS0:9600" gives 9600 alone, but
// 19200 when that is passed as `givenRate`. `terminalRate` matters only for stdio and fd:N.
uint32_t LineRate(const LineSpec& spec, std::optional<uint32_t> givenRate, uint32_t terminalRate) {
    if (givenRate) return *givenRate;
    switch (spec.kind) {
        case LineSpec::Kind::Device: return spec.rate != 0 ? spec.rate : kModemLineRate;
        case LineSpec::Kind::Connect:
        case LineSpec::Kind::Listen: return spec.telnet ? kModemLineRate : kUnsaidLineRate;
        case LineSpec::Kind::Exec: return kUnsaidLineRate;
        case LineSpec::Kind::Stdio:
        case LineSpec::Kind::Descriptor: return terminalRate != 0 ? terminalRate : kUnsaidLineRate;
    }
    return kUnsaidLineRate;
}

}  // namespace zarvane
