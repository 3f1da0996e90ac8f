// Escaping of a run, per escape set and mode: the decision alone
// (NeedsEscape over a block), and StageBytes, the module's run writer, into
// a fake host that only collects what it is given.

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "protocol/escaping.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "support/engine.h"

namespace zv::bench {
namespace {

constexpr size_t kRunBytes = 4096;

struct EscapeCase {
    Sample sample;
    EscapeSet set;
    bool alt;
};

std::string CaseName(const char* what, const EscapeCase& c) {
    return std::string(what) + "/" + SampleName(c.sample) + (c.set == EscapeSet::Full ? "/full" : "/minimal") +
           (c.alt ? "/ALT" : "/OLD");
}

void EscapeDecision(benchmark::State& state, EscapeCase c) {
    const Bytes data = SampleBytes(c.sample, kRunBytes);
    size_t escaped = 0;
    for (auto _ : state) {
        escaped = 0;
        uint8_t previous = 0;
        for (uint8_t b : data) {
            escaped += NeedsEscape(b, previous, c.set, c.alt) ? 1 : 0;
            previous = b;
        }
        benchmark::DoNotOptimize(escaped);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["escaped_share"] = static_cast<double>(escaped) / static_cast<double>(data.size());
}

void StageRun(benchmark::State& state, EscapeCase c) {
    const Bytes data = SampleBytes(c.sample, kRunBytes);
    test::Engine engine;
    engine.Start();
    Module& m = engine.module;
    Settings& s = m.options();
    // The minimal set is used only with MinimalBlocks, without XON/XOFF, and
    // once the remote is past its hello.
    s.MinimalBlocks = c.set == EscapeSet::Minimal ? 1 : 0;
    s.XonHandshake = 0;
    s.AltEncoding = c.alt ? 1 : 0;
    m.handshake.RemoteReady[kReadyOptionFlags] = kOptPastHello;
    size_t lineBytes = 0;
    for (auto _ : state) {
        engine.host.fromModule.clear();   // keeps its capacity
        StageBytes(m, data);
        StageFlush(m);
        lineBytes = engine.host.fromModule.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["line_per_data_byte"] = static_cast<double>(lineBytes) / static_cast<double>(data.size());
}

const bool registered = [] {
    for (Sample sample : kAllSamples) {
        for (EscapeSet set : {EscapeSet::Full, EscapeSet::Minimal}) {
            for (bool alt : {true, false}) {
                EscapeCase c{sample, set, alt};
                benchmark::RegisterBenchmark(CaseName("NeedsEscape", c).c_str(), EscapeDecision, c);
                benchmark::RegisterBenchmark(CaseName("StageBytes", c).c_str(), StageRun, c);
            }
        }
    }
    return true;
}();

}  // namespace
}  // namespace zv::bench
