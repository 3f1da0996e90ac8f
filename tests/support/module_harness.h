// One engine on its own, with a simulated clock that every host service
// call moves by a millisecond, so a module that waits for its line lets
// simulated time pass. For unit tests of one module against a scripted line.
#pragma once

#include <cstdlib>

#include "platform/message_box.h"
#include "support/engine.h"
#include "support/sim_clock.h"

namespace zv::test {

class ModuleHarness : public Engine {
public:
    ModuleHarness() {
        plat::ShownMessageBoxes().clear();
        plat::SetHeadlessMessageBoxAnswer(0);
        ::unsetenv("ZVERR");
        ::unsetenv("DSZLOG");
        host.onService = [this](ServiceSlot) { clock.Advance(1); };
    }

    // Slices until the host is told the transfer is done; the slices taken.
    int RunToEnd(int maxSlices = 100000) {
        int slices = 0;
        int done = host.transferDoneCalls;
        while (host.transferDoneCalls == done && slices < maxSlices) {
            Slice();
            ++slices;
            clock.Advance(55);
        }
        return slices;
    }

    SimClock clock;
};

}  // namespace zv::test
