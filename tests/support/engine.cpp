#include "support/engine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "platform/profile.h"
#include "platform/window.h"
#include "transfer/incoming_spot.h"
#include "transfer/receiver.h"
#include "ui/status_window.h"

namespace zv::test {

namespace {

// 2026-12-16 12:00 UTC, the simulated clock's day.
constexpr time_t kOfferedFileTime = 1797422400;

uint32_t NextTransferNumber() {
    static uint32_t next = 0x1000;
    return next += 0x111;
}

}  // namespace

Engine::Engine() : transferNumber(NextTransferNumber()), instance_(plat::CreateModuleInstance(dir / "zarvane.dlp")) {
    LibMain(module, instance_);
    std::filesystem::create_directories(upDir());
    std::filesystem::create_directories(downDir());
    host.SetDownloadPath(downDir());
    // Operations used outside a transfer still reach this host.
    module.driver.host = host.view();
}

Engine::~Engine() {
    // A test may stop in the middle of a transfer; its windows go too.
    if (HasStatusWindow(module)) DestroyStatusWindow(module);
    plat::DestroyModuleInstance(instance_);
}

void Engine::SetSetting(const std::string& key, const std::string& value) {
    plat::WritePrivateProfileString("Settings", key, value, iniPath());
}

void Engine::Offer(const std::string& name, const std::vector<uint8_t>& data) {
    const std::string path = upDir() + "/" + name;
    WriteFile(path, std::string(data.begin(), data.end()));
    // The file's time travels in its HEADER and names frame: left at the
    // moment of the run, the bytes on the line (and what escapes and
    // faults do to them) would change from one run to the next.
    const timespec fixed[2] = {{kOfferedFileTime, 0}, {kOfferedFileTime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), fixed, 0);
    offered.emplace_back(name, data);
}

std::optional<std::vector<uint8_t>> Engine::Received(const std::string& name) const {
    std::string path = downDir() + "/" + name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    std::string bytes = ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int Engine::Start(bool send) {
    started_ = true;
    if (send && !offered.empty()) {
        std::vector<std::string> names;
        for (auto& [name, data] : offered) names.push_back(name);
        host.SetUploadPath(upDir());
        host.SetUploadNames(names);
    }
    doneAtStart_ = host.transferDoneCalls;
    statesSeen.clear();
    int started = StartTransfer(module, host.transferRecord(), host.portRecord(), hostWindow, send);
    module.handshake.TransferNumber = transferNumber;
    return started;
}

int Engine::Slice() {
    host.ResetIdle();
    int result = TransferSlice(module, host.transferRecord(), host.portRecord(), hostWindow);
    auto state = static_cast<DriverState>(host.driverState());
    if (statesSeen.empty() || statesSeen.back() != state) statesSeen.push_back(state);
    return result;
}

void Engine::OpenIncomingFile(uint16_t blocks) {
    ReceiveRecord& r = module.receive;
    r.RxHeader.fill(0);
    WriteLong(r.RxHeader.data(), kHeaderSize, blocks * 1024u);
    WriteWord(r.RxHeader.data(), kHeaderBlocks, blocks);
    WriteWord(r.RxHeader.data(), kHeaderBlockSize, 1024);
    r.RxHeader[kHeaderFileNumber] = 1;
    // Where and how the receiver opens a file received flat: in the download
    // directory, through its open directory, created under its exact name.
    std::string why;
    std::optional<IncomingSpot> spot = PlaceFlatFile(module, kIncomingName, why);
    if (!spot) throw std::runtime_error("no download directory: " + why);
    const bool isNew = !plat::NameTakenAt(spot->directory(), spot->leaf());
    plat::HFILE handle = isNew ? plat::CreateNewFileAt(spot->directory(), spot->leaf())
                               : plat::OpenFileAt(spot->directory(), spot->leaf(), plat::OF_READWRITE);
    const uint16_t buffer = module.driver.FileBufferSize != 0 ? module.driver.FileBufferSize : kDefaultFileBufferSize;
    BfAdopt(module, r.RxFile, handle, spot->shown(), buffer, 1024, 0);
    r.rxWritten = isNew;
    r.destinationPath = spot->shown();
    r.rxSpot = std::move(spot);
}

std::string Engine::control(int id) const {
    return plat::GetWindowText(plat::GetDlgItem(module.status.window, id));
}

}  // namespace zv::test
