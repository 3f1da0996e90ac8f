// printf-style formatting with typed arguments.
//
// The module's message formats are printf formats ("%d", "%u", "%ld", "%s",
// "%c", "%02d", "%02x", "%%"). The arguments are captured with their types,
// so a "%ld" given a 32-bit value or a "%s" given a number can never read the
// wrong thing: a conversion that does not fit its argument prints the
// argument as best it can, and a missing argument prints nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zv {

class FormatArg {
public:
    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T value) : isText_(false), number_(static_cast<int64_t>(value)) {}
    FormatArg(const char* text) : isText_(true), text_(text ? text : "") {}
    FormatArg(const std::string& text) : isText_(true), text_(text) {}
    FormatArg(std::string_view text) : isText_(true), text_(text) {}

    bool isText() const { return isText_; }
    int64_t number() const { return number_; }
    std::string_view text() const { return text_; }

private:
    bool isText_;
    int64_t number_ = 0;
    std::string_view text_;
};

// Formats `format` with `args`. Flags '-' and '0', a width, a precision for
// "%s" and the length modifiers 'l' and 'h' are understood; '%u' and '%x'
// print a negative argument as its 32-bit two's complement.
std::string FormatWith(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatWith(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatWith(format, list);
    }
}

// `text` cut to at most `limit` bytes.
std::string CutTo(std::string text, size_t limit);
// The same for a text that ends in a line end (its closing run of carriage
// returns and line feeds): the cut is made before the line end, which
// stays, so what follows the text still begins a line of its own.
std::string CutLineTo(std::string text, size_t limit);
// A path or name in at most `limit` bytes: whole when it fits, else with
// "..." for its middle, so its start and its last component show; never
// cut inside a UTF-8 character.
std::string CutMiddleTo(std::string text, size_t limit);

}  // namespace zv
