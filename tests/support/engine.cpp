#include "support/engine.h"

#include "platform/profile.h"
#include "platform/window.h"

namespace zv::test {

namespace {

uint32_t NextForcePriority() {
    static uint32_t next = 0x1000;
    return next += 0x111;
}

}  // namespace

Engine::Engine() : forcePriority(NextForcePriority()), instance_(plat::CreateModuleInstance(dir / "zarvane.dlp")) {
    LibMain(module, instance_);
    host.SetDownloadPath(dir.path());
    // Operations used outside a transfer still reach this host.
    module.driver.host = host.view();
}

Engine::~Engine() {
    // A test may stop in the middle of a transfer; its window goes too.
    plat::DestroyWindow(module.status.window);
    plat::DestroyModuleInstance(instance_);
}

void Engine::SetSetting(const std::string& key, const std::string& value) {
    plat::WritePrivateProfileString("Settings", key, value, iniPath());
}

int Engine::Start(bool send) {
    started_ = true;
    doneAtStart_ = host.transferDoneCalls;
    statesSeen.clear();
    int started = StartTransfer(module, host.transferRecord(), host.portRecord(), nullptr, send);
    module.handshake.ForcePriority = forcePriority;
    return started;
}

int Engine::Slice() {
    host.ResetIdle();
    int result = TransferSlice(module, host.transferRecord(), host.portRecord(), nullptr);
    int state = host.driverState();
    if (statesSeen.empty() || statesSeen.back() != state) statesSeen.push_back(state);
    return result;
}

std::string Engine::control(int id) const {
    return plat::GetWindowText(plat::GetDlgItem(module.status.window, id));
}

}  // namespace zv::test
