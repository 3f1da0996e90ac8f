// One module instance wired to its own fake host, in a scratch directory of
// its own: the module file (and so its INI file), the upload and download
// directories and the error log all live there.
#pragma once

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

    int Start(bool send = false);
    int Slice();
    bool started() const { return started_; }
    // The host has been told, since the last Start, that the transfer is done.
    bool finished() const { return host.transferDoneCalls > doneAtStart_; }
    int16_t exitCode() const { return module.driver.ExitCode; }
    std::string lastMessage() const { return host.messages.empty() ? std::string() : host.messages.back(); }
    // The text of a status-window control, while the window exists.
    std::string control(int id) const;

    TempDir dir;
    FakeHost host;
    Module module;
    // Every driver state this engine has been in after a slice, in order,
    // without repeats.
    std::vector<int> statesSeen;
    // Replaces the random force priority at Start, so runs repeat exactly.
    uint32_t forcePriority;

private:
    plat::HINSTANCE instance_;
    bool started_ = false;
    int doneAtStart_ = 0;
};

}  // namespace zv::test
