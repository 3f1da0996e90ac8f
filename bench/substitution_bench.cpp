// Code substitution of data blocks: choosing a table (counting the block's
// byte values, then picking the five rarest) and applying it in place.

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "transfer/substitution.h"

namespace zv::bench {
namespace {

struct BlockCase {
    Sample sample;
    size_t blockSize;
};

std::string CaseName(const char* what, const BlockCase& c) {
    return std::string(what) + "/" + SampleName(c.sample) + "/block:" + std::to_string(c.blockSize);
}

// What the sender does for a block that needs a new table.
void ChooseForBlock(benchmark::State& state, BlockCase c) {
    const Bytes block = SampleBytes(c.sample, c.blockSize);
    for (auto _ : state) {
        ByteCounts counts = CountBytes(block);
        benchmark::DoNotOptimize(TableLoad(counts, kFixedTable));
        benchmark::DoNotOptimize(ChooseTable(counts));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

void ApplyToBlock(benchmark::State& state, BlockCase c) {
    Bytes block = SampleBytes(c.sample, c.blockSize);
    const SubstitutionTable table = ChooseTable(CountBytes(block));
    for (auto _ : state) {
        ApplySubstitution(block, table);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

const bool registered = [] {
    for (Sample sample : {Sample::Random, Sample::Text}) {
        for (size_t blockSize : {size_t{1024}, size_t{4096}}) {
            BlockCase c{sample, blockSize};
            benchmark::RegisterBenchmark(CaseName("TableChoice", c).c_str(), ChooseForBlock, c);
            benchmark::RegisterBenchmark(CaseName("ApplySubstitution", c).c_str(), ApplyToBlock, c);
        }
    }
    return true;
}();

}  // namespace
}  // namespace zv::bench
