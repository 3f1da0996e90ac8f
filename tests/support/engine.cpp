/*
 * Wires a module to its fake host in a scratch directory and drives it a slice at a time. The
 * constructor loads the module and makes its directories; files are offered before Start, which
 * hands over the host's two records, and Slice is then called until finished() reports the end.
 * Start also clears statesSeen, which Slice fills, so the list covers one transfer.
 */
#include "support/engine.h"

#include <filesystem>

#include "platform/profile.h"
#include "platform/window.h"
#include "transfer/receiver.h"
#include "ui/status_window.h"

namespace zv::test {

namespace {

// The counter lives as long as the process, so engines made one after another get different
// numbers: 0x1111, then 0x1222.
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
    WriteFile(upDir() + "/" + name, std::string(data.begin(), data.end()));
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
    // Taken before StartTransfer, so a TransferDone call made during the start itself already
    // counts for finished().
    doneAtStart_ = host.transferDoneCalls;
    statesSeen.clear();
    int started = StartTransfer(module, host.transferRecord(), host.portRecord(), hostWindow, send);
    // Written after StartTransfer so that this value stands, whatever number the call left there.
    module.handshake.TransferNumber = transferNumber;
    return started;
}

int Engine::Slice() {
    host.ResetIdle();
    int result = TransferSlice(module, host.transferRecord(), host.portRecord(), hostWindow);
    int state = host.driverState();
    // Only a change is stored: states 1, 1, 2, 1 leave 1, 2, 1, so a state that comes back appears
    // again.
    if (statesSeen.empty() || statesSeen.back() != state) statesSeen.push_back(state);
    return result;
}

void Engine::OpenIncomingFile(uint16_t blocks) {
    ReceiveRecord& r = module.receive;
    r.RxHeader.fill(0);
    // The size is a whole number of blocks, so the last one is full: 10 blocks make 10240 bytes.
    WriteLong(r.RxHeader.data(), kHeaderSize, blocks * 1024u);
    WriteWord(r.RxHeader.data(), kHeaderBlocks, blocks);
    WriteWord(r.RxHeader.data(), kHeaderBlockSize, 1024);
    r.RxHeader[kHeaderFileNumber] = 1;
    r.destinationPath = dir / "incoming.bin";
    BfOpen(module, r.RxFile, r.destinationPath, 10240, 1024, kOpenForReceiving | plat::OF_CREATE);
}

std::string Engine::control(int id) const {
    return plat::GetWindowText(plat::GetDlgItem(module.status.window, id));
}

}  // namespace zv::test
