/*
 * Turns the outcome of a run into text in two forms: key=value lines for programs and a short
 * summary for people. Both forms read the same Report and change nothing in it, so they can be
 * produced in either order once the run is over. Fixed words for the end reason and endpoint kind
 * come from small switch helpers, while the summary adds detail such as a signal number or error
 * text. Neither form checks whether its output was written, which leaves that to the caller.
 */
#include "report.h"

#include <string>

namespace zvlinesim {

namespace {

// These words are values of the "end" key, so changing one changes what readers of the report must
// match. The error text and signal number are not part of it: a run stopped by SIGTERM (15) gives
// end=signal, and the number shows only through exit_status=143.
const char* EndName(EndReason reason) {
    switch (reason) {
        case EndReason::Finished: return "finished";
        case EndReason::CarrierLost: return "carrier-lost";
        case EndReason::Timeout: return "timeout";
        case EndReason::Signal: return "signal";
        case EndReason::Error: return "error";
    }
    return "?";
}

const char* KindName(EndpointSpec::Kind kind) {
    switch (kind) {
        case EndpointSpec::Kind::Exec: return "exec";
        case EndpointSpec::Kind::Pty: return "pty";
        case EndpointSpec::Kind::Connect: return "tcp";
        case EndpointSpec::Kind::Listen: return "listen";
    }
    return "?";
}

// The signal number and the error text are read only under the reason that sets them.
std::string EndText(const Report& report) {
    switch (report.result.reason) {
        case EndReason::Finished: return "both ends finished";
        case EndReason::CarrierLost: return "the carrier dropped";
        case EndReason::Timeout: return "timed out";
        case EndReason::Signal: return "stopped by signal " + std::to_string(report.result.signal);
        case EndReason::Error: return "failed: " + report.result.error;
    }
    return "?";
}

// The order of the tests matters: the status may be dereferenced only after the empty case has
// returned, and a signal is looked for first so that a killed command is not described as having
// exited.
std::string ChildText(const Endpoint& endpoint) {
    if (endpoint.kind() != EndpointSpec::Kind::Exec) return KindName(endpoint.kind());
    if (!endpoint.exitStatus()) return "still running";
    if (endpoint.exitSignal() != 0) return "killed by signal " + std::to_string(endpoint.exitSignal());
    return "exited " + std::to_string(*endpoint.exitStatus());
}

}  // namespace

void WriteReport(std::ostream& out, const Report& report) {
    const RunResult& result = report.result;
    out << "seed=" << report.seed << '\n';
    // A stream with default formatting keeps six significant digits, so 1234.5678 seconds is
    // written as 1234.57.
    out << "elapsed_seconds=" << result.elapsed.count() << '\n';
    out << "end=" << EndName(result.reason) << '\n';
    out << "exit_status=" << report.exitStatus << '\n';
    // The pairs hold pointers, so the loop copies no counters; the name becomes the key prefix, as
    // in ab.bytes_in.
    for (auto [name, direction] : {std::pair{"ab", &result.ab}, std::pair{"ba", &result.ba}}) {
        const DirectionCounts& c = direction->counts;
        out << name << ".bytes_in=" << c.bytesIn << '\n'
            << name << ".bytes_out=" << c.bytesOut << '\n'
            << name << ".bytes_discarded=" << c.bytesDiscarded << '\n'
            << name << ".bytes_overrun=" << c.bytesOverrun << '\n'
            << name << ".bit_errors=" << c.faults.bitErrors << '\n'
            << name << ".bytes_lost=" << c.faults.bytesLost << '\n'
            << name << ".noise_bursts=" << c.faults.noiseBursts << '\n'
            << name << ".noise_bytes=" << c.faults.noiseBytes << '\n'
            << name << ".carrier_lost=" << (direction->carrierLost ? 1 : 0) << '\n';
    }
    for (auto [name, endpoint] : {std::pair{"a", &report.a}, std::pair{"b", &report.b}}) {
        out << name << ".endpoint=" << KindName(endpoint->kind()) << '\n';
        if (!endpoint->address().empty()) out << name << ".address=" << endpoint->address() << '\n';
        // Both keys are left out when no exit status is recorded, so a reader must treat them as
        // optional. They describe the endpoint's command, unlike the unprefixed exit_status, which
        // is the simulator's own.
        if (endpoint->exitStatus()) {
            out << name << ".exit_status=" << *endpoint->exitStatus() << '\n'
                << name << ".signal=" << endpoint->exitSignal() << '\n';
        }
    }
}

void PrintSummary(std::FILE* out, const Report& report) {
    const RunResult& result = report.result;
    std::fprintf(out, "zvlinesim: %s after %.2f s, exit status %d (seed %llu)\n", EndText(report).c_str(),
                 result.elapsed.count(), report.exitStatus, static_cast<unsigned long long>(report.seed));
    for (auto [name, direction] : {std::pair{"A->B", &result.ab}, std::pair{"B->A", &result.ba}}) {
        const DirectionCounts& c = direction->counts;
        // The casts make each argument match %llu on platforms where uint64_t is unsigned long.
        std::fprintf(out,
                     "  %s %llu bytes in, %llu out, %llu discarded, %llu overrun; %llu bit errors, %llu lost, "
                     "%llu noise bursts (%llu bytes)%s\n",
                     name, static_cast<unsigned long long>(c.bytesIn), static_cast<unsigned long long>(c.bytesOut),
                     static_cast<unsigned long long>(c.bytesDiscarded),
                     static_cast<unsigned long long>(c.bytesOverrun),
                     static_cast<unsigned long long>(c.faults.bitErrors),
                     static_cast<unsigned long long>(c.faults.bytesLost),
                     static_cast<unsigned long long>(c.faults.noiseBursts),
                     static_cast<unsigned long long>(c.faults.noiseBytes),
                     direction->carrierLost ? ", carrier dropped" : "");
    }
    // The temporary strings live until the call returns, so their c_str() pointers stay valid
    // while it prints.
    std::fprintf(out, "  A: %s; B: %s\n", ChildText(report.a).c_str(), ChildText(report.b).c_str());
}

}  // namespace zvlinesim
