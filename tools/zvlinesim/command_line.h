// zvlinesim's command line: what to join, and what the line does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "endpoint_spec.h"
#include "line/line_settings.h"
#include "relay.h"

namespace zvlinesim {

struct Options {
    EndpointSpec a;
    EndpointSpec b;
    RunSettings run;
    std::string reportPath;     // where the key=value report goes; empty for none
    std::string addressesPath;  // where pty paths and listening addresses go; empty for stdout
    bool quiet = false;         // no summary on stderr
};

// Null when the program should end at once with exitCode: 0 after --help,
// 2 after a message about a bad command line.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode);

// "RATE" bursts per byte sent or "RATE/s" bursts a second.
bool ParseNoiseRate(std::string_view text, NoiseSettings& noise);
// "MIN" or "MIN-MAX" bytes a burst, 1 to 65536.
bool ParseNoiseLength(std::string_view text, NoiseSettings& noise);

}  // namespace zvlinesim
