// A serial device (or pty) as a line: raw 8N1 through termios, and its
// modem lines where the device has them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarvane {

struct SerialOptions {
    uint32_t rate = 0;        // 0 keeps the device's own speed
    bool rtsCts = false;      // hardware flow control by the driver
    bool local = false;       // a direct cable: carrier (DCD) is not watched
};

// The device opened non-blocking, or -1 with `error` saying why.
int OpenSerialDevice(const std::string& path, const SerialOptions& options, std::string& error);

// The speed the device is set to, in bits per second; 0 when unknown.
uint32_t DeviceRate(int fd);

struct ModemLines {
    bool cts = false;   // clear to send
    bool dcd = false;   // carrier detect
};
// The modem lines, or nullopt for a device without them (a pty).
std::optional<ModemLines> ReadModemLines(int fd);

// Raises RTS (and DTR): "ready to receive" to the modem.
void RaiseRts(int fd);
// Lets output go on as if XON had arrived.
void ReleaseXoff(int fd);

}  // namespace zarvane
