/*
 * Turns incoming text that may be UTF-8 or code page 437 into UTF-8, deciding afresh at each byte,
 * so one string may mix both. ASCII and well-formed sequences are copied, and any other byte goes
 * through the table. The case functions change ASCII letters in place.
 */
#include "platform/charset.h"

#include "cp437.h"

namespace plat {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `pos`, or 0. The second-byte
// ranges are what rule out overlong forms, surrogates and code points past
// U+10FFFF.
size_t ValidSequenceLength(std::string_view text, size_t pos) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    unsigned char lead = at(0);
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - pos < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!IsContinuation(at(i))) return 0;
    }
    return length;
}

// Only for codes from 0x80 up, as there is no one-byte form here; U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Every character of the code page lies in the basic plane.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string OemToAnsi(std::string_view oem) {
    std::string out;
    out.reserve(oem.size());
    size_t pos = 0;
    while (pos < oem.size()) {
        auto byte = static_cast<unsigned char>(oem[pos]);
        if (byte < 0x80) {
            out += oem[pos++];
            continue;
        }
        // UTF-8 is tried first, so code page bytes that happen to form a valid sequence stay as
        // they are. A drawn line C4 C4 does not: the second C4 is no continuation byte, and each
        // becomes U+2500.
        if (size_t length = ValidSequenceLength(oem, pos)) {
            out.append(oem.substr(pos, length));
            pos += length;
            continue;
        }
        AppendUtf8(out, detail::kCp437UpperHalf[byte - 0x80]);
        ++pos;
    }
    return out;
}

// The bytes pass through unchanged; nothing is mapped back to the code page.
std::string AnsiToOem(std::string_view ansi) {
    return std::string(ansi);
}

// Bytes from 0x80 up are left alone, which keeps multi-byte sequences whole.
void AnsiLower(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void AnsiUpper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

}  // namespace plat
