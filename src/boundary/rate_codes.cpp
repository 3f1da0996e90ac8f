#include "zarvane/rate_codes.h"

#include <iterator>

namespace zv {

uint16_t RateWord(uint32_t bitsPerSecond) {
    for (const RateCode& code : kRateCodes) {
        if (bitsPerSecond == code.bitsPerSecond) return code.word;
    }
    if (bitsPerSecond < kRateCodes[0].word) return static_cast<uint16_t>(bitsPerSecond);
    // From the top: the nearest code below. (Reverse iterators rather than a
    // reversed view, which clang with this standard library cannot compile.)
    for (auto code = std::rbegin(kRateCodes); code != std::rend(kRateCodes); ++code) {
        if (bitsPerSecond > code->bitsPerSecond) return code->word;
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
