// A sending module on a line of a given rate, with the test's own receiver
// at the other end (see stub_receiver.h).
#pragma once

#include <string>
#include <vector>

#include "zarvane/rate_codes.h"
#include "host/host_records.h"
#include "zarvane/rate_codes.h"
#include "support/module_harness.h"
#include "support/stub_receiver.h"

namespace zv::test {

class SenderFixture {
public:
    explicit SenderFixture(uint32_t bitsPerSecond = 115200) : bytesPerMs_(bitsPerSecond / 10000.0) {
        h.host.queueWrites = true;
        h.host.onService = nullptr;
        h.host.onWait = [this] { Step(1); };
        plat::SetYieldHook([this] { Step(1); });
        h.host.rateWord = RateWord(bitsPerSecond);
        h.KeepErrorLog();
    }
    ~SenderFixture() { plat::SetYieldHook({}); }

    std::string AddFile(const std::string& name, const Bytes& data) {
        WriteFile(h.dir / name, std::string(data.begin(), data.end()));
        return name;
    }
    void Start(const std::vector<std::string>& names) {
        h.host.SetUploadPath(h.dir.path());
        h.host.SetUploadNames(names);
        h.Start(true);
    }
    // Moves time by `ms`: the line carries what it can to the receiver.
    void Step(int ms) {
        h.clock.Advance(ms);
        credit_ += bytesPerMs_ * ms;
        Bytes carried;
        while (credit_ >= 1 && !h.host.txQueue.empty()) {
            carried.push_back(h.host.txQueue.front());
            h.host.txQueue.pop_front();
            credit_ -= 1;
        }
        if (h.host.txQueue.empty()) credit_ = std::min(credit_, 1.0);
        if (!carried.empty()) stub.Take(carried);
    }
    // Slices until the transfer is done, `stop` holds, or `limitMs` of
    // simulated time have passed; true when the transfer is done.
    template <typename Stop>
    bool RunUntil(Stop stop, int64_t limitMs = 30 * 60 * 1000) {
        int64_t start = h.clock.Elapsed();
        while (!h.finished() && h.clock.Elapsed() - start < limitMs) {
            h.Slice();
            Step(1);
            if (stop()) break;
        }
        return h.finished();
    }
    bool Run(int64_t limitMs = 30 * 60 * 1000) {
        return RunUntil([] { return false; }, limitMs);
    }
    Bytes Sent() const { return Bytes(h.host.fromModule.begin(), h.host.fromModule.end()); }

    ModuleHarness h;
    StubReceiver stub{h.host};

private:
    double bytesPerMs_;
    double credit_ = 0;
};

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    Bytes data(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return data;
}

}  // namespace zv::test
