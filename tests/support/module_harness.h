// One module instance wired to a fake host, in a scratch directory of its
// own (the module file, and so its INI file, live there), with a simulated
// clock that the host's waits advance.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/driver.h"
#include "host/module.h"
#include "platform/instance.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "support/fake_host.h"
#include "support/sim_clock.h"
#include "support/temp_dir.h"

namespace zv::test {

class ModuleHarness {
public:
    ModuleHarness() : instance_(plat::CreateModuleInstance(dir / "zarvane.dlp")) {
        LibMain(module, instance_);
        plat::ShownMessageBoxes().clear();
        plat::SetHeadlessMessageBoxAnswer(0);
        ::unsetenv("ZVERR");
        ::unsetenv("DSZLOG");
        host.SetDownloadPath(dir.path());
        // A module that waits for its line lets simulated time pass.
        host.onService = [this](ServiceSlot) { clock.Advance(1); };
        // Operations used outside a transfer still reach this host.
        module.driver.host = host.view();
    }
    ~ModuleHarness() {
        // A test may stop in the middle of a transfer; its window goes too.
        plat::DestroyWindow(module.status.window);
        plat::DestroyModuleInstance(instance_);
    }

    std::string iniPath() const { return dir / "zarvane.INI"; }

    int Start(bool send = false) {
        return StartTransfer(module, host.transferRecord(), host.portRecord(), nullptr, send);
    }
    int Slice() { return TransferSlice(module, host.transferRecord(), host.portRecord(), nullptr); }
    // Slices until the host is told the transfer is done; the slices taken.
    int RunToEnd(int maxSlices = 10000) {
        int slices = 0;
        int done = host.transferDoneCalls;
        while (host.transferDoneCalls == done && slices < maxSlices) {
            Slice();
            ++slices;
            clock.Advance(55);
        }
        return slices;
    }

    TempDir dir;
    SimClock clock;
    FakeHost host;
    Module module;

private:
    plat::HINSTANCE instance_;
};

}  // namespace zv::test
