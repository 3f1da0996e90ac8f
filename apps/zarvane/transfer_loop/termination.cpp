/*
 * The first signal is recorded and starts an alarm; if the program is still running when it fires,
 * the terminal is restored and the recorded signal ends the process.
 */
#include "transfer_loop/termination.h"

#include <unistd.h>

#include <csignal>

#include "terminal_restore.h"

namespace zarvane {

namespace {

volatile sig_atomic_t g_signal = 0;

void OnGraceOver(int) {
    RestoreTerminalFromSignal();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    const int signal = g_signal;
    // The default action must be back before raise, or the signal would only reach OnTermination
    // again.
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void OnTermination(int signal) {
    // A repeat must not restart the alarm, which would push the deadline back.
    if (g_signal != 0) return;
    g_signal = signal;
    alarm(kTerminationGraceSeconds);
}

}  // namespace

void WatchTermination() {
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnGraceOver;
    sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = OnTermination;
    for (int signal : {SIGTERM, SIGHUP}) {
        struct sigaction found{};
        sigaction(signal, nullptr, &found);
        if (found.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}

int TerminationSignal() { return g_signal; }

}  // namespace zarvane
