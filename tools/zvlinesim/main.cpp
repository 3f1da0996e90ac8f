// zvlinesim: joins two endpoints through a simulated full-duplex serial line
// (rate, latency, seeded faults, carrier loss) and reports what it carried.

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "command_line.h"
#include "endpoint.h"
#include "relay.h"
#include "report.h"

using namespace zvlinesim;

namespace {

using Endpoints = std::array<std::unique_ptr<Endpoint>, 2>;
constexpr const char* kSideNames[2] = {"a", "b"};

// Publishes where programs find the pty and listen endpoints: to a file,
// written whole under another name and renamed so a reader never sees half
// of it, or to stdout.
bool PublishAddresses(const std::string& path, const Endpoints& endpoints) {
    std::ostringstream lines;
    for (int side = 0; side < 2; ++side) {
        if (endpoints[side] && !endpoints[side]->address().empty())
            lines << kSideNames[side] << '=' << endpoints[side]->address() << '\n';
    }
    if (lines.str().empty() && path.empty()) return true;
    if (path.empty()) {
        std::fputs(lines.str().c_str(), stdout);
        return std::fflush(stdout) == 0;
    }
    std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << lines.str();
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

// Ends the commands already started when the set-up fails later on.
void Abandon(Endpoints& endpoints) {
    for (auto& endpoint : endpoints) {
        if (!endpoint || endpoint->child() <= 0) continue;
        endpoint->HangUp();
        kill(-endpoint->child(), SIGTERM);
        waitpid(endpoint->child(), nullptr, 0);
    }
}

// Ptys and listeners come first and are published before any command
// starts, so a command may read where they are.
bool OpenEndpoints(const Options& options, Endpoints& endpoints) {
    const EndpointSpec* specs[2] = {&options.a, &options.b};
    for (bool commands : {false, true}) {
        for (int side = 0; side < 2; ++side) {
            if ((specs[side]->kind == EndpointSpec::Kind::Exec) != commands) continue;
            std::string error;
            const DirectionSettings& sending = side == 0 ? options.run.ab : options.run.ba;
            endpoints[side] = Endpoint::Open(*specs[side], SendBufferOf(sending) != UINT64_MAX, error);
            if (!endpoints[side]) {
                std::fprintf(stderr, "zvlinesim: endpoint %c: %s\n", side == 0 ? 'A' : 'B', error.c_str());
                return false;
            }
        }
        if (!commands && !PublishAddresses(options.addressesPath, endpoints)) {
            std::fprintf(stderr, "zvlinesim: cannot write %s\n",
                         options.addressesPath.empty() ? "to stdout" : options.addressesPath.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = ParseCommandLine(argc, argv, exitCode);
    if (!options) return exitCode;

    PrepareSignals();
    Endpoints endpoints;
    if (!OpenEndpoints(*options, endpoints)) {
        Abandon(endpoints);
        return 3;
    }
    Endpoint& a = *endpoints[0];
    Endpoint& b = *endpoints[1];
    RunResult result = RunLine(a, b, options->run);
    int status = ExitStatus(result, a, b);

    Report report{result, options->run.seed, status, a, b};
    if (!options->reportPath.empty()) {
        std::ofstream out(options->reportPath, std::ios::trunc);
        WriteReport(out, report);
        if (!out.flush()) {
            std::fprintf(stderr, "zvlinesim: cannot write the report to %s\n", options->reportPath.c_str());
            if (status == 0) status = 3;
        }
    }
    if (!options->quiet) {
        PrintSummary(stderr, report);
    } else if (result.reason == EndReason::Error) {
        std::fprintf(stderr, "zvlinesim: %s\n", result.error.c_str());
    }
    return status;
}
