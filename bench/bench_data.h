// Sample data for the benchmarks: the kinds of bytes a transfer meets, and
// the sizes the figures are quoted per.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zv::bench {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kMiB = 1024 * 1024;

enum class Sample {
    Random,     // compressed or encrypted files: every value equally likely
    Text,       // printable lines ending in CR LF, with the odd '@'
    Controls,   // nothing but bytes that every escape set escapes: the worst case
};

inline constexpr Sample kAllSamples[] = {Sample::Random, Sample::Text, Sample::Controls};

std::string SampleName(Sample sample);
// `size` bytes of the kind, the same for the same seed.
Bytes SampleBytes(Sample sample, size_t size, uint32_t seed = 1);

}  // namespace zv::bench
