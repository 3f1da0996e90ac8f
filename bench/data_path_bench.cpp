// The data path per MiB of a random file: SendDataBlock on the sending side
// (read, substitute, frame, escape, hand to the host), and ReceivePump with
// the dispatch to the DATA handler on the receiving side (collect, unescape,
// check, undo the substitution, write, answer). Each runs with and without
// MinimalBlocks (the 'E' and 'F' forms and the minimal escape set) and with
// code substitution on and off (off: the fixed table, no counting).

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "data_path_module.h"
#include "protocol/reception.h"
#include "support/temp_dir.h"
#include "transfer/transmitter.h"

namespace zv::bench {
namespace {

std::string CaseName(const char* what, const DataPathOptions& o) {
    return std::string(what) + "/block:" + std::to_string(o.blockSize) +
           (o.minimalBlocks ? "/minimal:on" : "/minimal:off") +
           (o.codeSubstitution ? "/substitution:on" : "/substitution:off");
}

void SendData(benchmark::State& state, DataPathOptions options) {
    DataPathModule sender(options);
    sender.OpenOutgoing(SampleBytes(Sample::Random, kMiB));
    size_t lineBytes = 0;
    for (auto _ : state) {
        sender.RewindOutgoing();
        lineBytes = sender.SendAllBlocks().size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
    state.counters["line_per_file_byte"] = static_cast<double>(lineBytes) / kMiB;
}

void ReceiveData(benchmark::State& state, DataPathOptions options) {
    const Bytes file = SampleBytes(Sample::Random, kMiB);
    // The frames exactly as our sender puts them on the line.
    DataPathModule sender(options);
    sender.OpenOutgoing(file);
    const Bytes line = sender.SendAllBlocks();

    DataPathModule receiver(options);
    receiver.OpenIncoming(kMiB);
    Module& m = receiver.module();
    auto feed = [&] {
        receiver.RewindIncoming();
        receiver.host().toModule.assign(line.begin(), line.end());
        receiver.host().fromModule.clear();
    };
    // The file must come out whole, or the figure would time a rejection path.
    feed();
    ReceivePump(m);
    BfFlush(m.receive.RxFile);
    if (test::ReadFile(m.receive.destinationPath) != std::string(file.begin(), file.end())) {
        state.SkipWithError("the received file differs from the one sent");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        feed();
        state.ResumeTiming();
        ReceivePump(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
    state.counters["line_per_file_byte"] = static_cast<double>(line.size()) / kMiB;
}

const bool registered = [] {
    for (uint16_t blockSize : {uint16_t{1024}, uint16_t{4096}}) {
        for (bool minimal : {false, true}) {
            for (bool substitution : {true, false}) {
                DataPathOptions o{blockSize, minimal, substitution};
                benchmark::RegisterBenchmark(CaseName("SendData", o).c_str(), SendData, o)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(CaseName("ReceiveData", o).c_str(), ReceiveData, o)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

}  // namespace
}  // namespace zv::bench
