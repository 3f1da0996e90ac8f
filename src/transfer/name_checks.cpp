/*
 * Judges names sent by the remote and prepares them for messages. CheckName runs its tests in a
 * fixed order and returns the first fault, which NameFaultText puts into words.
 * HasControlCharacter and HasReorderingMark look for such characters in the raw bytes, so they
 * also work on names that are not valid UTF-8. ShownName refuses nothing: it shortens and escapes
 * whatever it is given.
 */
#include "transfer/name_checks.h"

#include <iconv.h>

#include <cerrno>

#include "platform/charset.h"
#include "platform/shown_text.h"
#include "platform/utf8.h"
#include "protocol/names_frame.h"

namespace zv {

bool HasControlCharacter(std::string_view name) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(name[i]); };
    for (size_t at = 0; at < name.size(); ++at) {
        if (byte(at) < 0x20 || byte(at) == 0x7F) return true;
        // C2 85 is U+0085 and is caught, while 85 alone passes, since in a DOS code page it may be
        // a letter.
        if (byte(at) == 0xC2 && at + 1 < name.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) return true;
    }
    return false;
}

bool HasReorderingMark(std::string_view name) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(name[i]); };
    auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    for (size_t at = 0; at + 2 < name.size(); ++at) {
        if ((byte(at) & 0xF0) != 0xE0 || !continuation(at + 1) || !continuation(at + 2)) continue;
        // The bytes E2 80 AE give 0x2000 | 0x00 | 0x2E, which is U+202E.
        const char32_t c = static_cast<char32_t>((byte(at) & 0x0F) << 12 | (byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F));
        if (plat::ReordersText(c)) return true;
    }
    return false;
}

bool IsValidUtf8(std::string_view text) {
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    // With no converter to ask, no text passes as valid.
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool good = true;
    while (good && inLeft > 0) {
        char out[256];
        char* outPointer = out;
        size_t outLeft = sizeof out;
        // E2BIG only says that out is full: in and inLeft have moved on, and the next round
        // continues from there with the buffer emptied. A sequence cut off at the end of the text
        // fails with EINVAL and so counts as invalid.
        if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
            good = false;
        }
    }
    iconv_close(converter);
    return good;
}

NameFault CheckName(std::string_view name) {
    if (name.empty()) return NameFault::Empty;
    if (name.size() > kNamesMaxComponent) return NameFault::TooLong;
    if (name.find('\0') != std::string_view::npos) return NameFault::Nul;
    if (name.find_first_of("/\\") != std::string_view::npos) return NameFault::NotSingle;
    if (name == "." || name == "..") return NameFault::DotEntry;
    if (!IsValidUtf8(name)) return NameFault::NotUtf8;
    // Valid UTF-8 decodes exactly: each code point is the one shown.
    const std::u32string codes = plat::DecodeUtf8(name);
    for (char32_t c : codes) {
        if (plat::IsControlCharacter(c)) return NameFault::Control;
    }
    // A second pass, so that a control character anywhere is reported ahead of a reordering mark
    // standing before it.
    for (char32_t c : codes) {
        if (plat::ReordersText(c)) return NameFault::ReorderedText;
    }
    if (name.front() == '.') return NameFault::LeadingDot;
    return NameFault::None;
}

const char* NameFaultText(NameFault fault) {
    switch (fault) {
        case NameFault::None: return "";
        case NameFault::Empty: return "empty";
        case NameFault::TooLong: return "longer than 255 bytes";
        case NameFault::Nul: return "holds a NUL byte";
        case NameFault::NotSingle: return "not a single name";
        case NameFault::DotEntry:
        case NameFault::LeadingDot: return "begins with a dot";
        case NameFault::NotUtf8: return "not UTF-8";
        case NameFault::Control: return "holds a control character";
        case NameFault::ReorderedText: return "holds a character that reorders the text";
    }
    return "";
}

std::string ShownName(std::string_view name) {
    constexpr size_t kShownMost = 64;
    const bool cut = name.size() > kShownMost;
    if (cut) {
        // name[end] is the first byte dropped. A two-byte character at bytes 63 and 64 puts a
        // continuation byte there, so end steps back to 63 and the character is dropped whole.
        size_t end = kShownMost;
        while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
        name = name.substr(0, end);
    }
    // Read as every text of the module is (a byte outside UTF-8 as the DOS
    // code page has it, as a name from an old DOS peer is), then escaped.
    return plat::ShownText(plat::OemToAnsi(name)) + (cut ? "..." : "");
}

}  // namespace zv
