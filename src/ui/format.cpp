/*
 * Builds text from a printf-style format and typed arguments, and shortens text to a byte limit.
 * FormatWith walks the format once, reads each conversion into a Spec, takes the next argument in
 * order, turns it into characters and lets Pad lay them out. The cutting functions work on their
 * own copy of the text, and the two that keep a certain part fall back on CutTo when the limit
 * leaves no room for that. Nothing is kept between calls.
 */
#include "ui/format.h"

#include <algorithm>
#include <cstdio>

namespace zv {

namespace {

// What stands between the '%' and the letter of one conversion. The default precision means no
// cut, while a '.' without digits sets it to 0; only "%s" uses it.
struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    size_t width = 0;
    size_t precision = SIZE_MAX;
};

// The width is a minimum: a longer body goes out whole. The fill is counted with the sign still in
// the body, so -5 under "%05d" gets three zeros and becomes "-0005". '-' wins over '0'.
void Pad(std::string& out, std::string_view body, const Spec& spec, bool numeric) {
    size_t fill = spec.width > body.size() ? spec.width - body.size() : 0;
    if (spec.leftAlign) {
        out.append(body);
        out.append(fill, ' ');
        return;
    }
    if (spec.zeroPad && numeric) {
        // Zeros go after a sign.
        if (!body.empty() && body.front() == '-') {
            out.push_back('-');
            body.remove_prefix(1);
        }
        out.append(fill, '0');
    } else {
        out.append(fill, ' ');
    }
    out.append(body);
}

// A text argument counts as 0 here. Under 'u' and 'x' a negative value keeps only its low 32 bits,
// so -1 gives 4294967295 or ffffffff, while a positive one prints in full even beyond 32 bits.
std::string Number(const FormatArg& arg, char conversion) {
    int64_t value = arg.isText() ? 0 : arg.number();
    // Room enough: the longest 64-bit decimal has 20 characters with its sign, plus the NUL.
    char buffer[32];
    switch (conversion) {
        case 'd':
        case 'i':
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
            break;
        case 'u':
            std::snprintf(buffer, sizeof buffer, "%llu",
                          static_cast<unsigned long long>(value < 0 ? static_cast<uint32_t>(value) : value));
            break;
        case 'x':
        case 'X':
            std::snprintf(buffer, sizeof buffer, conversion == 'x' ? "%llx" : "%llX",
                          static_cast<unsigned long long>(value < 0 ? static_cast<uint32_t>(value) : value));
            break;
        default:
            buffer[0] = 0;
    }
    return buffer;
}

}  // namespace

std::string FormatWith(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // A '%' that ends the format prints nothing.
        if (++i >= format.size()) break;
        if (format[i] == '%') {
            out.push_back('%');
            continue;
        }
        Spec spec;
        for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
            if (format[i] == '-') spec.leftAlign = true;
            else spec.zeroPad = true;
        }
        for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
            // The cap keeps a long run of digits from overflowing the sum and bounds the fill:
            // "%99999d" asks for 1000 columns.
            spec.width = std::min<size_t>(spec.width * 10 + static_cast<size_t>(format[i] - '0'), 1000);
        }
        if (i < format.size() && format[i] == '.') {
            spec.precision = 0;
            for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
                spec.precision = std::min<size_t>(spec.precision * 10 + static_cast<size_t>(format[i] - '0'), 1000);
            }
        }
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
        if (i >= format.size()) break;
        char conversion = format[i];
        // Only the conversion is dropped, and the literal text after it still prints: "%d of %d"
        // given just 3 yields "3 of ".
        if (next >= args.size()) continue;
        // The argument is used up even when the letter is unknown and prints nothing, so later
        // conversions keep their own arguments.
        const FormatArg& arg = args[next++];
        switch (conversion) {
            case 's': {
                std::string_view text = arg.isText() ? arg.text() : std::string_view{};
                // Declared outside the branch because `text` may point into it until Pad has
                // copied the characters.
                std::string number;
                if (!arg.isText()) {
                    number = Number(arg, 'd');
                    text = number;
                }
                Pad(out, text.substr(0, std::min(text.size(), spec.precision)), spec, false);
                break;
            }
            case 'c': {
                char ch = arg.isText() ? (arg.text().empty() ? '\0' : arg.text().front())
                                       : static_cast<char>(arg.number());
                Pad(out, std::string_view(&ch, 1), spec, false);
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
                Pad(out, Number(arg, conversion), spec, true);
                break;
            default:
                break;
        }
    }
    return out;
}

std::string CutTo(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// "abcdef\r\n" cut to 5 has a line end of 2 bytes, so 3 bytes of text stay and the result is
// "abc\r\n".
std::string CutLineTo(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = text.find_last_not_of("\r\n") + 1;  // npos + 1 is 0: all line end
    size_t lineEnd = text.size() - end;
    // When the line end alone would fill the limit, the beginning of the text is kept instead.
    if (lineEnd >= limit) return CutTo(std::move(text), limit);
    text.erase(limit - lineEnd, end - (limit - lineEnd));
    return text;
}

namespace {

bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// "/home/data/work/notes.txt" in 20 bytes: 17 remain beside the dots, the last component with its
// slash takes 10 and the start 7, giving "/home/d.../notes.txt".
std::string CutMiddleTo(std::string text, size_t limit) {
    constexpr std::string_view kGap = "...";
    if (text.size() <= limit) return text;
    if (limit <= kGap.size()) return CutTo(std::move(text), limit);
    const size_t room = limit - kGap.size();
    // The last component whole where it leaves a little of the start.
    size_t slash = text.find_last_of('/');
    size_t leaf = slash == std::string::npos ? 0 : text.size() - slash;
    // The tail gets at least half the room, which also serves names without a slash, but leaves
    // the start a quarter of it, or 16 bytes if that is less.
    size_t tail = std::min(std::max(leaf, room / 2), room - std::min<size_t>(room / 4, 16));
    size_t head = room - tail;
    while (head > 0 && ContinuationByte(text[head])) --head;
    // Both ends move off a split character by dropping bytes, never by adding them, so the result
    // stays within the limit.
    size_t from = text.size() - tail;
    while (from < text.size() && ContinuationByte(text[from])) ++from;
    return text.substr(0, head) + std::string(kGap) + text.substr(from);
}

}  // namespace zv
