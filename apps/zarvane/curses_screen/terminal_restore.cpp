/*
 * Keeps what is needed to put the terminal back in static storage, where an exit hook and a signal
 * handler can reach it. CatchFatalSignals installs the handler, ArmTerminalRestore fills in the
 * state and sets the armed flag, and DisarmTerminalRestore undoes both. Whichever of exit and
 * signal comes first clears the flag, so the other does not restore again.
 */
#include "terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zarvane {

namespace {

constexpr std::array kFatalSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Read from signal handlers: set before arming, never changed while armed.
volatile sig_atomic_t armed = 0;
int terminalFd = -1;
termios savedModes{};
char undoBytes[256];
size_t undoLength = 0;
void (*shutdownFunction)() = nullptr;
std::array<struct sigaction, kFatalSignals.size()> previousActions{};
bool exitHookRegistered = false;

void WriteUndo() {
    size_t done = 0;
    while (done < undoLength) {
        const ssize_t n = write(terminalFd, undoBytes + done, undoLength - done);
        // An error ends the attempt, since a handler must not loop on a terminal that no longer
        // takes bytes.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void OnFatalSignal(int signal) {
    RestoreTerminalFromSignal();
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    // Delivered with the previous handler once this one returns.
    raise(signal);
}

void OnExit() {
    if (!armed) return;
    armed = 0;
    if (shutdownFunction) shutdownFunction();
    tcsetattr(terminalFd, TCSANOW, &savedModes);
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& saved, const std::string& undo, void (*shutdown)()) {
    terminalFd = fd;
    savedModes = saved;
    undoLength = std::min(undo.size(), sizeof undoBytes - 1);
    std::memcpy(undoBytes, undo.data(), undoLength);
    shutdownFunction = shutdown;
    // An exit hook cannot be withdrawn, so it is registered once and does nothing while disarmed.
    if (!exitHookRegistered) exitHookRegistered = std::atexit(OnExit) == 0;
    // Set last, because the handler uses everything above once this is nonzero.
    armed = 1;
}

void RestoreTerminalFromSignal() {
    if (!armed) return;
    armed = 0;
    WriteUndo();
    tcsetattr(terminalFd, TCSANOW, &savedModes);
}

// On a second call the handler found is OnFatalSignal itself, so the signal is skipped and its
// saved action survives.
void CatchFatalSignals() {
    struct sigaction action{};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction current{};
        sigaction(kFatalSignals[i], nullptr, &current);
        // A signal the program handles or ignores is its own business: it
        // ends the program its own way, or not at all.
        if (current.sa_handler != SIG_DFL) continue;
        sigaction(kFatalSignals[i], &action, &previousActions[i]);
    }
}

// The handlers go too, so a later arming covers signals only after another CatchFatalSignals.
void DisarmTerminalRestore() {
    armed = 0;
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction current{};
        sigaction(kFatalSignals[i], nullptr, &current);
        if (current.sa_handler == OnFatalSignal) sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    }
    shutdownFunction = nullptr;
}

}  // namespace zarvane
