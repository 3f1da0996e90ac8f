// Leaves the terminal as it was found on every way out of the program.
//
// The ordinary way is the screen's own close (curses' endwin and the saved
// modes). Once armed, two more are covered: exit() without that close runs
// the shutdown function (endwin) and sets the saved modes; a fatal signal
// (SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that
// the program does not handle itself writes the strings that leave
// full-screen mode, sets the saved modes, and is then raised again with
// the handler that was there before, so the program ends as it would have.
// A signal handler cannot call curses safely, hence the plain strings.
#pragma once

#include <termios.h>

#include <string>

namespace zarvane {

// Takes over the fatal signals still at their default action. Called
// before curses starts, which then leaves them alone (it would otherwise
// catch some and exit in its own way). Until armed, the handlers only pass
// a signal on.
void CatchFatalSignals();
// For a program's own signal handler that ends the program: writes the
// strings and sets the saved modes, once, if armed. Safe in a handler.
void RestoreTerminalFromSignal();
// `fd` stays open while armed; `undo` is at most 255 bytes (more is cut).
void ArmTerminalRestore(int fd, const termios& saved, const std::string& undo, void (*shutdown)());
// The terminal was restored the ordinary way (or never taken over); puts
// back the signal handlers that were there before, unless the program
// replaced them since.
void DisarmTerminalRestore();

}  // namespace zarvane
