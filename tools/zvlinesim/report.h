// What a run carried, for programs (key=value lines) and for people (a
// short summary).
#pragma once

#include <cstdio>
#include <ostream>

#include "endpoint.h"
#include "relay.h"

namespace zvlinesim {

struct Report {
    const RunResult& result;
    uint64_t seed;
    int exitStatus;  // what the simulator exits with
    const Endpoint& a;
    const Endpoint& b;
};

// The key=value lines that --help describes.
void WriteReport(std::ostream& out, const Report& report);
// A few lines for a person reading stderr.
void PrintSummary(std::FILE* out, const Report& report);

}  // namespace zvlinesim
