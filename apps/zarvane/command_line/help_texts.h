// The closing words of `zarvane --help` and of each subcommand's help:
// each says what concerns its own command and no more.
#pragma once

#include <string>

namespace zarvane {

// `zarvane --help`: lines, exit status and signals of the program as a whole.
std::string ProgramFooter();
// send and receive; with `term`, the terminal's keys and exit status instead.
std::string TransferFooter(bool term);
std::string DemoFooter();
std::string SettingsFooter();

}  // namespace zarvane
