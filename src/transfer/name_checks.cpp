/*
 * Scans names byte by byte for control characters and, separately, has iconv judge their encoding;
 * neither check implies the other.
 */
#include "transfer/name_checks.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace zv {

size_t ControlAt(std::string_view name, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(name[i]); };
    if (byte(at) < 0x20 || byte(at) == 0x7F) return 1;
    // C2 85 counts as one two-byte control, C2 A0 does not; the length test keeps a final C2 from
    // reading past the name.
    if (byte(at) == 0xC2 && at + 1 < name.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) return 2;
    return 0;
}

bool HasControlCharacter(std::string_view name) {
    for (size_t at = 0; at < name.size(); ++at) {
        if (ControlAt(name, at) != 0) return true;
    }
    return false;
}

bool IsValidUtf8(std::string_view text) {
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    // Without a converter nothing can be checked, so the text counts as invalid.
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool good = true;
    while (good && inLeft > 0) {
        char out[256];
        char* outPointer = out;
        size_t outLeft = sizeof out;
        // E2BIG only means `out` is full, after at most 64 characters: the next round continues
        // where `in` stopped. A sequence cut off at the end fails.
        if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
            good = false;
        }
    }
    iconv_close(converter);
    return good;
}

}  // namespace zv
