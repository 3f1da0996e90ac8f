/*
 * Turns a path and options into a raw serial descriptor, and reads or drives the modem lines of
 * such a descriptor. Opening checks the rate before it touches the device, then sets the modes,
 * raises RTS and DTR and looks for carrier. A failure after the open closes the descriptor before
 * -1 is returned. One rate table serves both ways: number to termios code when opening, code to
 * number when asked for the speed.
 */
#include "lines/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarvane {

namespace {

struct Speed {
    uint32_t rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                             {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                             {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
                             {921600, B921600}};

}  // namespace

int OpenSerialDevice(const std::string& path, const SerialOptions& options, std::string& error) {
    // B0 means "no speed asked for". The table has no B0 entry, so a rate such as 14400 leaves it
    // unchanged and is refused, while rate 0 skips the search and the speed calls below.
    speed_t code = B0;
    if (options.rate != 0) {
        for (const Speed& speed : kSpeeds) {
            if (speed.rate == options.rate) code = speed.code;
        }
        if (code == B0) {
            error = "unsupported rate " + std::to_string(options.rate) +
                    " (use 300 to 921600, one of the standard speeds)";
            return -1;
        }
    }
    // O_NONBLOCK also keeps the open itself from waiting for carrier; O_NOCTTY keeps the device
    // from becoming the controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        error = path + " is not a serial device or pty";
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    // CLOCAL stays on: carrier is watched through the modem lines, so a
    // dropped DCD ends the transfer cleanly instead of hanging the device.
    tio.c_cflag |= CLOCAL | CREAD;
    if (options.rtsCts) tio.c_cflag |= CRTSCTS;
    else tio.c_cflag &= ~CRTSCTS;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (code != B0) {
        cfsetispeed(&tio, code);
        cfsetospeed(&tio, code);
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = "cannot set up " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    RaiseRts(fd);
    // A device that reports no modem lines, such as a pty, gives nullopt and passes without a
    // carrier check.
    if (!options.local) {
        auto lines = ReadModemLines(fd);
        if (lines && !lines->dcd) {
            error = "no carrier (DCD) on " + path + ": connect the modem first, or use --local for a direct cable";
            close(fd);
            return -1;
        }
    }
    return fd;
}

uint32_t DeviceRate(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return 0;
    speed_t code = cfgetospeed(&tio);
    // A speed outside the table gives 0, the same answer as a failed query.
    for (const Speed& speed : kSpeeds) {
        if (speed.code == code) return speed.rate;
    }
    return 0;
}

std::optional<ModemLines> ReadModemLines(int fd) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return std::nullopt;
    return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_CAR) != 0};
}

void RaiseRts(int fd) {
    int bits = TIOCM_RTS | TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &bits);
}

void ReleaseXoff(int fd) { tcflow(fd, TCOON); }

}  // namespace zarvane
