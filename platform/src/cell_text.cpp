/*
 * Measures and cuts UTF-8 text by code point, so a multi-byte character counts as one cell. Both
 * shorteners decode the text, compare its length with the columns allowed and encode again only
 * when something is cut; text that fits comes back byte for byte. StripMnemonic can work on raw
 * bytes, since '&' does not occur inside a multi-byte sequence.
 */
#include "cell_text.h"

namespace plat {

// A byte that starts no complete sequence becomes the code point of its own value and the scan
// moves on by one, so malformed input still yields text: a lone E9 gives U+00E9.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Six more bits per continuation byte: E2 80 A6 goes 0x2, 0x80, 0x2026.
            code = (code << 6) | (next & 0x3F);
        }
        if (valid) {
            out += code;
            i += length;
        } else {
            out += static_cast<char32_t>(lead);
            ++i;
        }
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string StripMnemonic(std::string_view label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // Skipping the second '&' of a pair keeps it from marking what follows. A single '&' at
        // the very end is dropped as well.
        if (label[i] != '&') {
            out += label[i];
        } else if (i + 1 < label.size() && label[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

std::string ShortenMiddle(std::string_view text, int columns) {
    const std::u32string codes = DecodeUtf8(text);
    const auto length = static_cast<int>(codes.size());
    if (length <= columns) return std::string(text);
    if (columns <= 0) return {};
    const std::u32string ellipsis = U"\u2026";
    // A path: its first directory, then as many of its last parts as fit.
    const size_t headEnd = codes.find(U'/', 1);
    if (codes.front() == U'/' && headEnd != std::u32string::npos) {
        // What is left after the head with its slash and the ellipsis. Slashes are tried from the
        // left, so the first tail that fits is the longest: /home/user/incoming/FILE.ZIP in 25
        // columns has 25 - 6 - 1 = 18, just enough for /incoming/FILE.ZIP.
        const int room = columns - static_cast<int>(headEnd + 1) - 1;
        for (size_t slash = codes.find(U'/', headEnd + 1); room > 0 && slash != std::u32string::npos;
             slash = codes.find(U'/', slash + 1)) {
            if (static_cast<int>(codes.size() - slash) <= room) {
                return EncodeUtf8(codes.substr(0, headEnd + 1) + ellipsis + codes.substr(slash));
            }
        }
    }
    // Paths whose last part does not fit end up here too. Eight columns split into 4 + 1 + 3; one
    // column holds the ellipsis alone.
    const int head = columns / 2;
    const int tail = columns - head - 1;
    return EncodeUtf8(codes.substr(0, static_cast<size_t>(head)) + ellipsis +
                      codes.substr(codes.size() - static_cast<size_t>(tail)));
}

std::string ShortenEnd(std::string_view text, int columns) {
    const std::u32string codes = DecodeUtf8(text);
    if (static_cast<int>(codes.size()) <= columns) return std::string(text);
    if (columns <= 0) return {};
    return EncodeUtf8(codes.substr(0, static_cast<size_t>(columns - 1)) + U"\u2026");
}

}  // namespace plat
