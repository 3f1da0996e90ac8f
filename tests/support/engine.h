// One module instance wired to its own fake host, in a scratch directory of
// its own: the module file (and so its INI file), the upload and download
// directories and the error log all live there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/driver.h"
#include "host/module.h"
#include "platform/instance.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace zv::test {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::string iniPath() const { return dir / "zarvane.INI"; }
    std::string errorLogPath() const { return dir / "error.log"; }
    std::string errorLog() const { return ReadFile(errorLogPath()); }
    // Writes one key of section "Settings" of the INI file.
    void SetSetting(const std::string& key, const std::string& value);
    // Sends the error log to errorLogPath().
    void KeepErrorLog() { SetSetting("ErrorLogFile", errorLogPath()); }

    // Files to send: written into upDir() and named to the host at Start.
    void Offer(const std::string& name, const std::vector<uint8_t>& data);
    std::string upDir() const { return dir / "up"; }
    std::string downDir() const { return dir / "down"; }
    // A received file's bytes, or nullopt when there is no such file.
    std::optional<std::vector<uint8_t>> Received(const std::string& name) const;

    // With `send`, the offered files (if any) are named to the module.
    int Start(bool send = false);
    int Slice();
    bool started() const { return started_; }
    // The host has been told, since the last Start, that the transfer is done.
    bool finished() const { return host.transferDoneCalls > doneAtStart_; }
    int16_t exitCode() const { return module.driver.ExitCode; }
    const BatchCounters& counters() const { return module.counters; }
    std::string lastMessage() const { return host.messages.empty() ? std::string() : host.messages.back(); }
    // Opens an incoming file as an accepted HEADER would: kIncomingName in
    // the download directory, `blocks` blocks of 1024 bytes, file number 1.
    void OpenIncomingFile(uint16_t blocks = 10);
    static constexpr const char* kIncomingName = "INCOMING.BIN";
    // The text of a status-window control, while the window exists.
    std::string control(int id) const;

    TempDir dir;
    FakeHost host;
    Module module;
    // Every driver state this engine has been in after a slice, in order,
    // without repeats.
    std::vector<DriverState> statesSeen;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> offered;
    // Replaces the random transfer number at Start, so runs repeat exactly.
    uint32_t transferNumber;
    // The window the host hands the module (the owner of its windows).
    plat::HWND hostWindow = nullptr;

private:
    plat::HINSTANCE instance_;
    bool started_ = false;
    int doneAtStart_ = 0;
};

}  // namespace zv::test
