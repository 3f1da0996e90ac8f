// Arbitrary text as a --line argument: every spec is either refused with a
// message or parsed into fields that say the same thing again, so writing
// the line back as text and parsing that once more gives the same line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "lines/line_spec.h"

namespace {

using zarvane::LineSpec;

std::string HostPart(const std::string& host) {
    bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    return host.find(':') != std::string::npos || bracketed ? "[" + host + "]" : host;
}

// The line written back as text, in its fullest form.
std::string Write(const LineSpec& spec) {
    switch (spec.kind) {
        case LineSpec::Kind::Stdio: return "stdio";
        case LineSpec::Kind::Descriptor: return "fd:" + std::to_string(spec.fd);
        case LineSpec::Kind::Exec: return "exec:" + spec.path;
        case LineSpec::Kind::Connect: return (spec.telnet ? "telnet:" : "tcp:") + HostPart(spec.host) + ":" + spec.port;
        case LineSpec::Kind::Listen:
            return (spec.telnet ? "telnet-listen:" : "listen:") + HostPart(spec.host) + ":" + spec.port;
        case LineSpec::Kind::Device: return spec.rate == 0 ? spec.path : spec.path + ":" + std::to_string(spec.rate);
    }
    abort();
}

bool Same(const LineSpec& a, const LineSpec& b) {
    return a.kind == b.kind && a.path == b.path && a.rate == b.rate && a.host == b.host && a.port == b.port &&
           a.telnet == b.telnet && a.fd == b.fd;
}

void CheckFields(const LineSpec& spec) {
    switch (spec.kind) {
        case LineSpec::Kind::Stdio: return;
        case LineSpec::Kind::Descriptor:
            if (spec.fd < 0) abort();
            return;
        case LineSpec::Kind::Exec:
            if (spec.path.find_first_not_of(" \t") == std::string::npos) abort();
            return;
        case LineSpec::Kind::Connect:
        case LineSpec::Kind::Listen:
            if (spec.host.empty() || spec.port.empty() || spec.port.find(':') != std::string::npos) abort();
            return;
        case LineSpec::Kind::Device:
            if (spec.path.empty() || spec.path.front() != '/') abort();
            return;
    }
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<LineSpec> spec = zarvane::ParseLineSpec(text, error);
    if (!spec) {
        if (error.empty()) abort();
        return 0;
    }
    CheckFields(*spec);
    std::string again;
    std::optional<LineSpec> reparsed = zarvane::ParseLineSpec(Write(*spec), again);
    if (!reparsed || !Same(*spec, *reparsed)) abort();
    return 0;
}
