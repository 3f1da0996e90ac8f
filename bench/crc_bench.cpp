// The frame CRC over a short control payload, a block of each size and a
// long run.

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "protocol/crc32.h"

namespace zv::bench {
namespace {

void Crc32Bytes(benchmark::State& state) {
    const Bytes data = SampleBytes(Sample::Random, static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Crc32Bytes)->Name("Crc32")->ArgName("bytes")->Arg(41)->Arg(1024)->Arg(4096)->Arg(kMiB);

}  // namespace
}  // namespace zv::bench
