#include "cell_text.h"

#include <cwctype>
#include <utility>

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

namespace {

constexpr char32_t kEllipsis = U'\u2026';

int Cells(const std::u32string& codes) { return static_cast<int>(codes.size()); }

// The units of a duration in their short forms, as the module itself
// writes hours ("1:02:05 min"): a time beside a bar still reads whole.
std::u32string WithShortUnits(std::u32string codes) {
    const std::pair<std::u32string_view, std::u32string_view> forms[] = {{U" minutes", U" min"},
                                                                         {U" seconds", U" s"}};
    for (auto [longForm, shortForm] : forms) {
        for (size_t at = codes.find(longForm); at != std::u32string::npos; at = codes.find(longForm, at)) {
            const size_t end = at + longForm.size();
            const bool wholeWord = end == codes.size() || !std::iswalnum(static_cast<wint_t>(codes[end]));
            if (wholeWord) codes.replace(at, longForm.size(), shortForm);
            at += wholeWord ? shortForm.size() : longForm.size();
        }
    }
    return codes;
}

// A text that ends in a note in brackets (" (49 blocks, 50000 bytes)",
// " (giving up in 115 s)."): where the note begins, else npos.
size_t NoteStart(const std::u32string& codes) {
    size_t close = codes.size();
    if (close > 0 && codes[close - 1] == U'.') --close;
    if (close == 0 || codes[close - 1] != U')') return std::u32string::npos;
    const size_t open = codes.rfind(U" (", close - 1);
    return open == 0 ? std::u32string::npos : open;
}

// The text whole where it fits, else its start and end around "…".
std::u32string CutMiddle(const std::u32string& codes, int columns) {
    if (Cells(codes) <= columns) return codes;
    const int head = columns / 2;
    const int tail = columns - head - 1;
    return codes.substr(0, static_cast<size_t>(head)) + kEllipsis + codes.substr(codes.size() - static_cast<size_t>(tail));
}

// A path: its first directory, then as many of its last parts as fit;
// when even its last part does not fit, that part's middle goes.
bool ShortenPath(const std::u32string& codes, int columns, std::u32string& shown) {
    const size_t headEnd = codes.find(U'/', 1);
    if (codes.front() != U'/' || headEnd == std::u32string::npos) return false;
    const int room = columns - static_cast<int>(headEnd + 1) - 1;
    for (size_t slash = codes.find(U'/', headEnd + 1); room > 0 && slash != std::u32string::npos;
         slash = codes.find(U'/', slash + 1)) {
        if (static_cast<int>(codes.size() - slash) <= room) {
            shown = codes.substr(0, headEnd + 1) + kEllipsis + codes.substr(slash);
            return true;
        }
    }
    const size_t leaf = codes.rfind(U'/') + 1;
    if (columns < 6 || leaf >= codes.size()) return false;
    shown = std::u32string{kEllipsis, U'/'} + CutMiddle(codes.substr(leaf), columns - 2);
    return true;
}

// Its first words and "…", when they keep at least half of the room.
bool ShortenAtWords(const std::u32string& codes, int columns, std::u32string& shown) {
    size_t cut = codes.rfind(U' ', static_cast<size_t>(columns - 1));
    while (cut != std::u32string::npos && cut > 0 && codes[cut - 1] == U' ') --cut;
    if (cut == std::u32string::npos || static_cast<int>(cut) * 2 < columns) return false;
    shown = codes.substr(0, cut) + kEllipsis;
    return true;
}

std::u32string ShortenCodes(std::u32string codes, int columns) {
    if (Cells(codes) <= columns) return codes;
    if (columns <= 0) return {};
    // Blanks at the end are the first to go.
    codes.erase(codes.find_last_not_of(U' ') + 1);
    if (Cells(codes) <= columns) return codes;
    // The note stays whole and what it is about gives way: a file line
    // keeps its block count and size, a wait its time.
    if (const size_t note = NoteStart(codes); note != std::u32string::npos) {
        const int room = columns - static_cast<int>(codes.size() - note);
        if (room >= 4) return ShortenCodes(codes.substr(0, note), room) + codes.substr(note);
    }
    std::u32string shown;
    if (ShortenPath(codes, columns, shown) || ShortenAtWords(codes, columns, shown)) return shown;
    return CutMiddle(codes, columns);
}

}  // namespace

std::string ShortenMiddle(std::string_view text, int columns) {
    const std::u32string codes = DecodeUtf8(text);
    if (Cells(codes) <= columns) return std::string(text);
    return EncodeUtf8(ShortenCodes(WithShortUnits(codes), columns));
}

std::string ShortenEnd(std::string_view text, int columns) {
    const std::u32string codes = DecodeUtf8(text);
    if (Cells(codes) <= columns) return std::string(text);
    if (columns <= 0) return {};
    // A title of the form "NAME - WHAT IT IS" is whole without its last
    // parts, so the shorter form needs no mark.
    for (size_t dash = codes.rfind(U" - "); dash != std::u32string::npos && dash > 0;
         dash = codes.rfind(U" - ", dash - 1)) {
        if (static_cast<int>(dash) <= columns) return EncodeUtf8(codes.substr(0, dash));
    }
    std::u32string shown;
    if (ShortenAtWords(codes, columns, shown)) return EncodeUtf8(shown);
    return EncodeUtf8(codes.substr(0, static_cast<size_t>(columns - 1)) + kEllipsis);
}

}  // namespace plat
