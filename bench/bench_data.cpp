/*
 * Makes the benchmarks' input from a seeded generator whose sequence the C++ standard fixes, so
 * runs on different machines work on the same bytes.
 */
#include "bench_data.h"

#include <random>

namespace zv::bench {

std::string SampleName(Sample sample) {
    switch (sample) {
        case Sample::Random: return "random";
        case Sample::Text: return "text";
        case Sample::Controls: return "controls";
    }
    return "?";
}

Bytes SampleBytes(Sample sample, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(size);
    switch (sample) {
        case Sample::Random:
            for (uint8_t& b : data) b = static_cast<uint8_t>(random());
            break;
        case Sample::Text: {
            static constexpr char kLine[] = "Subject: re: the modem @ 14400 baud; see the log at 10:42\r\n";
            // The jitter of 0 to 2 keeps the text from repeating exactly: the first byte is 'S',
            // 'u' or 'b'. Taking 1 from sizeof leaves out the closing zero byte.
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(kLine[(i + random() % 3) % (sizeof kLine - 1)]);
            break;
        }
        case Sample::Controls: {
            static constexpr uint8_t kEscapedAlways[] = {0x02, 0x1B, 0x1E};
            for (uint8_t& b : data) b = kEscapedAlways[random() % 3];
            break;
        }
    }
    return data;
}

}  // namespace zv::bench
