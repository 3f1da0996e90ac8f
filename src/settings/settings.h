// The settings record and its INI file beside the module.
//
// Nineteen options persist in section "Settings" of the INI file; the rest
// are protocol options that every load puts back to fixed values and that
// only the negotiation with the remote or a result code changes afterwards.
// Fields carry the names of their INI keys, and take their defaults from
// the keys' table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zarvane/settings_keys.h"

namespace zv {

struct Module;

// A number key's default.
consteval long DefaultOf(std::string_view key) { return SettingsKeyNamed(key).fallback; }

inline constexpr uint16_t kDefaultAckWindow = DefaultOf("AckWindow");

struct Settings {
    // Stored in the INI file.
    uint8_t CrashRecovery = DefaultOf("CrashRecovery");   // resume interrupted incoming files after verification
    uint8_t AllowOverwrite = DefaultOf("AllowOverwrite"); // an incoming file may replace an existing one
    uint8_t KeepAborted = DefaultOf("KeepAborted");       // keep a partly received file when a transfer breaks off
    uint16_t AckWindow = DefaultOf("AckWindow");          // acknowledgement window, blocks
    uint8_t DisableAck = DefaultOf("DisableAck");         // full streaming: blocks are not acknowledged
    uint16_t BlockSize = DefaultOf("BlockSize");          // data block size, bytes
    // The three texts name files. They are paths of this platform and are
    // taken whole: a DOS-sized field would cut a path short silently.
    std::string DupeCheckList;       // duplicate checklist file; empty: no checking
    std::string ErrorLogFile;        // error log file; empty: ZVERR, else none
    std::string StatusLogFile;       // transfer log file; empty: DSZLOG, else none
    uint8_t StampTime = DefaultOf("StampTime");           // give received files the remote's time stamp
    uint8_t MinimalBlocks = DefaultOf("MinimalBlocks");   // minimal-blocks mode of the packet writer
    uint8_t FileBuffering = DefaultOf("FileBuffering");   // buffered file access
    uint8_t ForceSettings = DefaultOf("ForceSettings");   // the remote is to take our window, block size and options
    uint8_t DisableCtlG = DefaultOf("DisableCtlG");       // no beep for Ctrl-G in chat
    uint8_t BlockUpload = DefaultOf("BlockUpload");       // refuse the remote's files while this side sends
    uint8_t Debug = DefaultOf("Debug");                   // trace level 0 to 3
    uint8_t CodeSubstitution = DefaultOf("CodeSubstitution");// code substitution of data blocks
    uint16_t MaxError = DefaultOf("MaxError");            // repetitions of one error that end the transfer
    // announce the extension two Zarvanes agree on (real names, CRC over the code)
    uint8_t Extensions = DefaultOf("Extensions");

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
    uint8_t HiddenFiles = DefaultOf("HiddenFiles");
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
