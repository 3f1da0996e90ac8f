// zarvane term: a plain terminal on the line that runs transfers by itself.
//
// Principles of operation. The person's terminal (/dev/tty) goes into raw
// mode; keys go to the line as typed and line bytes to the screen as they
// come, with two exceptions. Ctrl-A starts a command of the session (send
// files, help, quit). And the module's auto-start string - the first bytes
// a remote sender emits when it starts a batch - starts a receive: the
// string never reaches the screen, and it goes back into the line, with
// whatever followed it, for the module to read as the remote's first hello.
// Unless a download directory was named (--dir), the person is asked first:
// a remote must not drop files into whatever directory the session happens
// to run in.
//
// A transfer runs with the terminal as it was found (the module's windows
// take it over, or plain lines go to stderr); afterwards the session eats
// the module's sign-off for a moment of quiet, takes the terminal back and
// says on one line how the transfer ended.
//
// The terminal's own modes come back on every way out: quitting, a lost
// line, Ctrl-C sent as a signal, SIGTERM and SIGHUP (termination.h: a
// transfer under way is cancelled first), exit() and fatal signals.
#pragma once

#include <string>

#include "transfer_loop/host.h"
#include "lines/line.h"

namespace zarvane {

struct TermOptions {
    enum class Screen { Auto, Always, Never };
    std::string profile;                 // the profile directory the module loads through
    std::string lineSpec;                // the line, as for send and receive
    LineOptions lineOptions;
    TransferOptions transfer;            // for every transfer; send and the names are set each time
    Screen screen = Screen::Auto;        // Auto: the module's windows when the terminal holds them
    // No --dir: a remote's transfer starts only when the person says yes,
    // and every transfer receives into the user's download directory.
    bool askBeforeReceiving = false;
};

// Runs the session until Ctrl-A q (0), a lost line (10), a terminal that
// went away (0), SIGINT (130), SIGTERM (143) or SIGHUP (129); 3 when the
// module, the line or the terminal cannot be used, with the reason on
// stderr.
int RunTerm(const TermOptions& options);

}  // namespace zarvane
