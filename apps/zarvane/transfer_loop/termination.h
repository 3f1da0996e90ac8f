// SIGTERM and SIGHUP while zarvane works: a service manager or `timeout`
// ending it, a terminal, ssh session or modem that hangs up.
//
// Killed at once, the program would leave a half-received file in the
// download directory under its real name, looking whole, and the terminal
// in raw mode. So either signal only asks the program to end: the loop that
// runs presses Cancel (a transfer) or ends the session (terminal mode), and
// the program winds down the ordinary way, the partial file removed unless
// it is to be kept and the terminal restored. Should it not have ended
// within kTerminationGraceSeconds, the terminal is restored and the program
// ends by the signal regardless.
#pragma once

namespace zarvane {

inline constexpr unsigned kTerminationGraceSeconds = 10;

// Takes SIGTERM and SIGHUP over for the rest of the program; a signal it was
// started with ignored (as nohup does with SIGHUP) stays ignored. Blocking
// calls are not restarted after them, so a wait for a connection ends.
void WatchTermination();

// The signal that asked the program to end, or 0 while none has. Repeats
// change nothing: a hang-up often comes twice, from the terminal and from
// the shell.
int TerminationSignal();

}  // namespace zarvane
