// The command line as the program takes it: which subcommand, and what it
// is to run with. Help, the version and usage errors end the parse with
// the status to exit with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lines/line.h"
#include "term_mode/term_mode.h"
#include "transfer_loop/host.h"

namespace zarvane {

struct Invocation {
    enum class Command { Send, Receive, Term, Demo, Settings };
    Command command = Command::Receive;
    std::string profile;                  // the profile directory the module loads through

    // demo
    uint32_t rate = 115200;               // the simulated line's speed

    // settings
    bool settingsDialog = false;          // edit them in the dialog, rather than show or set them
    std::vector<std::string> assignments; // KEY=VALUE ones to set

    // send, receive and term
    std::string lineSpec;
    LineOptions lineOptions;
    TransferOptions transfer;             // all but the download directory and what is sent
    std::string downloadDir;              // as given, to be checked
    bool termWithoutDir = false;          // term without --dir: ask, and receive into the user's downloads
    TermOptions::Screen termScreen = TermOptions::Screen::Auto;
    std::vector<std::string> files;       // send: the names and patterns to send
    bool recursive = false;               // send: directories as trees
    bool hidden = false;                  // trees: names beginning with a dot too
};

// Parses the command line into `invocation`. Empty when the program is to
// go on; else the status to exit with, after the help or the version was
// printed or the usage error said on stderr.
std::optional<int> ParseInvocation(int argc, char** argv, Invocation& invocation);

}  // namespace zarvane
