/*
 * Creates a pseudo-terminal pair of a given size and lets a test type into its master side and
 * collect what arrives there. If the master cannot be set up the constructor returns early with
 * slave_ still -1, which ok() reports.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace zarvane::test {

PtyTerminal::PtyTerminal(int columns, int rows) {
    setenv("TERM", "xterm-256color", 1);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slavePath_ = ptsname(master_);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    // Held open for the object's whole life, so the master stays readable after the renderer
    // closes its own descriptor.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void PtyTerminal::Type(const std::string& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return;
}

const std::string& PtyTerminal::ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Text from earlier calls counts too: if it is already in output_, nothing is read.
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd input{master_, POLLIN, 0};
        // Waiting in slices of 50 ms lets the deadline be checked even when nothing arrives.
        if (poll(&input, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, static_cast<size_t>(n));
    }
    return output_;
}

}  // namespace zarvane::test
