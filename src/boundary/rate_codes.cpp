#include "zarvane/rate_codes.h"

#include <ranges>

namespace zv {

uint16_t RateWord(uint32_t bitsPerSecond) {
    for (const RateCode& code : kRateCodes) {
        if (bitsPerSecond == code.bitsPerSecond) return code.word;
    }
    if (bitsPerSecond < kRateCodes[0].word) return static_cast<uint16_t>(bitsPerSecond);
    for (const RateCode& code : std::views::reverse(kRateCodes)) {
        if (bitsPerSecond > code.bitsPerSecond) return code.word;
    }
    return kRateCodes[0].word;
}

uint32_t RateOfWord(uint16_t word) {
    for (const RateCode& code : kRateCodes) {
        if (code.word == word) return code.bitsPerSecond;
    }
    return word;
}

}  // namespace zv
