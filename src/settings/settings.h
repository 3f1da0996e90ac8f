// The settings record and its INI file beside the module.
//
// Nineteen options persist in section "Settings" of the INI file; the rest
// are protocol options that every load puts back to fixed values and that
// only the negotiation with the remote or a result code changes afterwards.
// Fields carry the names of their INI keys.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

struct Module;

inline constexpr uint16_t kDefaultAckWindow = 8;

struct Settings {
    // Stored in the INI file.
    uint8_t CrashRecovery = 0;       // resume interrupted incoming files after verification
    uint8_t AllowOverwrite = 0;      // an incoming file may replace an existing one
    uint8_t KeepAborted = 0;         // keep a partly received file when a transfer breaks off
    uint16_t AckWindow = kDefaultAckWindow;   // acknowledgement window, blocks
    uint8_t DisableAck = 0;          // full streaming: blocks are not acknowledged
    uint16_t BlockSize = 1024;       // data block size, bytes
    // The three texts name files. They are paths of this platform and are
    // taken whole: a DOS-sized field would cut a path short silently.
    std::string DupeCheckList;       // duplicate checklist file; empty: no checking
    std::string ErrorLogFile;        // error log file; empty: ZVERR, else none
    std::string StatusLogFile;       // transfer log file; empty: DSZLOG, else none
    uint8_t StampTime = 1;           // give received files the remote's time stamp
    uint8_t MinimalBlocks = 0;       // minimal-blocks mode of the packet writer
    uint8_t FileBuffering = 1;       // buffered file access
    uint8_t ForceSettings = 0;       // the remote is to take our window, block size and options
    uint8_t DisableCtlG = 0;         // no beep for Ctrl-G in chat
    uint8_t BlockUpload = 0;         // refuse the remote's files while this side sends
    uint8_t Debug = 0;               // trace level 0 to 3
    uint8_t CodeSubstitution = 1;    // code substitution of data blocks
    uint16_t MaxError = 20;          // repetitions of one error that end the transfer
    uint8_t Extensions = 1;          // announce the extension two Zarvanes agree on (real names, CRC over the code)

    // Not stored; every load puts them back to these values.
    uint8_t XonHandshake = 0;        // XON/XOFF escaped on sending, dropped on reception
    uint8_t CtsHandshake = 1;        // the transmitter waits while CTS holds the line
    uint8_t RtsHandshake = 1;        // the idle poll raises RTS
    uint8_t SlowHandshake = 0;       // nothing sets it; the option summary shows " SLOW" for it
    uint8_t AltEncoding = 1;         // alternate code-substitution encoding
    uint32_t LinkRate = 0;           // the connection's speed, bits per second
    std::string ReceiveDirectory;    // where incoming files are written
    // Read from the INI for a run (zarvane --hidden) and never written
    // back: a directory tree received may hold names beginning with a dot.
    uint8_t HiddenFiles = 0;
    // Read from the INI for a run and never written back: set by a host
    // whose line has no modem rate (a TCP connection, a command's pipes),
    // it says what the line is. The logs then name it instead of a rate,
    // and there are no modem lines to watch (CTS) or raise (RTS).
    std::string LineName;
    bool RatelessLine() const { return !LineName.empty(); }
};

struct SettingsRecord {
    Settings values;
};

// The INI file of the module: its file path with the last three characters
// replaced by "INI".
std::string SettingsFileName(const Module& m);

// Fills the record from the INI file; with `saveAfter` writes it back at once.
void LoadSettings(Module& m, bool saveAfter);
// Writes the nineteen keys.
void SaveSettings(Module& m);
// A window of 0 holds no block: without streaming it stands for the default
// window (the settings dialog saves 0 when streaming is chosen, and a remote
// may announce it). In memory only: the INI keeps what the user chose.
void SettleWindow(Settings& s);

}  // namespace zv
