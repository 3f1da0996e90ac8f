// Code substitution of the frame layer: which bytes travel as a two-byte
// escape (prefix 1Eh, then the byte transformed), and how.
//
// Whether a byte is escaped depends on the set in use and on the raw byte
// before it in the same run (each run starts with 00h as that byte): a
// second CAN in a row is escaped so that four never arrive together inside a
// frame, and CR and '@' are kept apart so that no modem sees its escape
// sequence. The minimal set keeps only what framing itself needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zv {

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kEscapePrefix = 0x1E;
inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kLf = 0x0A;

enum class EscapeSet : uint8_t { Full, Minimal };

// What the raw byte before decides for a byte value.
enum class EscapeRule : uint8_t {
    Never,
    Always,
    AfterCan,   // escaped after a CAN
    AfterCr,    // escaped after CR, with or without the high bit
    AfterAt,    // escaped after '@', with or without the high bit
};
using EscapeRules = std::array<EscapeRule, 256>;

// The rule of every byte value under one set and mode, for loops that decide
// byte after byte.
const EscapeRules& EscapeRulesFor(EscapeSet set, bool alt);

constexpr bool RuleApplies(EscapeRule rule, uint8_t previous) {
    switch (rule) {
        case EscapeRule::Never: return false;
        case EscapeRule::Always: return true;
        case EscapeRule::AfterCan: return previous == kCan;
        case EscapeRule::AfterCr: return (previous & 0x7F) == kCr;
        case EscapeRule::AfterAt: return (previous & 0x7F) == 0x40;
    }
    return false;
}

// What goes on the line for each byte value: the low byte is the value sent
// (the byte itself, or what a substitution puts in its place), the high byte
// the EscapeRule of that value. One look-up a byte serves both.
using SendRules = std::array<uint16_t, 256>;

// Every value sent as itself.
const SendRules& SendRulesFor(EscapeSet set, bool alt);

// Escapes `count` bytes from `data` into `out`, which has room for twice as
// many, each byte first replaced by the value `rules` give for it, in place
// too: `data` is left as sent, for the frame's CRC. `previous` is the raw
// byte before them in their run (00h at its start). Returns the bytes
// written.
size_t ReplaceAndEscape(uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt,
                        uint8_t* out);

// Escapes `count` bytes from `data` into `out` (room for twice as many) by
// `rules`, leaving `data` as it is: for runs whose rules send every value as
// itself. `previous` as for ReplaceAndEscape.
size_t EscapeRun(const uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt,
                 uint8_t* out);

// How many of the first `length` bytes come before the first `stop`: the
// plain run ahead of a control byte.
inline size_t RunWithout(const uint8_t* data, size_t length, uint8_t stop) {
    const void* found = std::memchr(data, stop, length);
    return found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : length;
}

// True when `byte`, following the raw byte `previous` of its run, travels
// escaped. `alt` is the escape mode (ALT when set, OLD when clear).
bool NeedsEscape(uint8_t byte, uint8_t previous, EscapeSet set, bool alt);

// The byte that follows the prefix; the same transform undoes itself.
inline uint8_t EscapeTransform(uint8_t byte, bool alt) { return byte ^ (alt ? 0x40 : 0x80); }

}  // namespace zv
