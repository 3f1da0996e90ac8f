/*
 * Replaces control characters and those that steer text direction with visible escapes. The text
 * is decoded to code points; ordinary ones gather in a run, which is encoded and flushed before
 * each escape to keep the order.
 */
#include "platform/shown_text.h"

#include <cstdio>

#include "platform/utf8.h"

namespace plat {

namespace {

// The marks (U+061C, U+200E, U+200F) reorder nothing by themselves, but
// move what stands beside them.
bool Steers(char32_t c) {
    return IsControlCharacter(c) || ReordersText(c) || c == 0x061C || c == 0x200E || c == 0x200F;
}

}  // namespace

bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool ReordersText(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

std::string ShownText(std::string_view text, bool keepNewlines) {
    std::u32string codes = DecodeUtf8(text);
    std::u32string kept;
    std::string out;
    auto flush = [&] {
        out += EncodeUtf8(kept);
        kept.clear();
    };
    for (size_t i = 0; i < codes.size(); ++i) {
        char32_t c = codes[i];
        // CR LF becomes a single LF; a CR on its own falls through and shows as \x0D.
        if (keepNewlines && (c == U'\n' || (c == U'\r' && i + 1 < codes.size() && codes[i + 1] == U'\n'))) {
            if (c == U'\r') ++i;
            kept += U'\n';
            continue;
        }
        if (!Steers(c)) {
            kept += c;
            continue;
        }
        flush();
        char escape[8];
        std::snprintf(escape, sizeof escape, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
        out += escape;
    }
    flush();
    return out;
}

}  // namespace plat
