#include "protocol/escaping.h"

#include <bit>
#include <type_traits>

namespace zv {

namespace {

// The rule for one byte value; the tables below are built from it once.
constexpr EscapeRule RuleOf(uint8_t byte, EscapeSet set, bool alt) {
    switch (byte) {
        case kStx:
        case kEsc:
        case kEscapePrefix:
            return EscapeRule::Always;
        case kCan:
            return EscapeRule::AfterCan;
        default:
            break;
    }
    // The framing bytes and CAN are settled above, so the minimal set still escapes them.
    if (set == EscapeSet::Minimal) return EscapeRule::Never;
    switch (byte) {
        case kXon:
        case kXoff:
            return EscapeRule::Always;
        // Escaping 91h in OLD mode would put 91h xor 80h = 11h, a raw XON, on the line.
        case 0x91:
        case 0x93:
            // In OLD mode these are the escaped forms of XON and XOFF.
            return alt ? EscapeRule::Always : EscapeRule::Never;
        // After a CR, '@' travels as 1Eh 00h in ALT mode and 1Eh C0h in OLD.
        case 0x40:
        case 0xC0:
            return EscapeRule::AfterCr;
        case 0x0D:
        case 0x8D:
            return EscapeRule::AfterAt;
        default:
            return EscapeRule::Never;
    }
}

constexpr EscapeRules MakeRules(EscapeSet set, bool alt) {
    EscapeRules rules{};
    for (int v = 0; v < 256; ++v) rules[static_cast<std::size_t>(v)] = RuleOf(static_cast<uint8_t>(v), set, alt);
    return rules;
}

constexpr EscapeRules kFullAlt = MakeRules(EscapeSet::Full, true);
constexpr EscapeRules kFullOld = MakeRules(EscapeSet::Full, false);
// The mode affects only 91h and 93h, which the minimal set leaves plain, so both minimal tables
// are equal.
constexpr EscapeRules kMinimalAlt = MakeRules(EscapeSet::Minimal, true);
constexpr EscapeRules kMinimalOld = MakeRules(EscapeSet::Minimal, false);

constexpr SendRules MakeSendRules(const EscapeRules& escapes) {
    SendRules rules{};
    for (int v = 0; v < 256; ++v) {
        rules[static_cast<std::size_t>(v)] =
            static_cast<uint16_t>(v | static_cast<unsigned>(escapes[static_cast<std::size_t>(v)]) << 8);
    }
    return rules;
}

constexpr SendRules kSendFullAlt = MakeSendRules(kFullAlt);
constexpr SendRules kSendFullOld = MakeSendRules(kFullOld);
constexpr SendRules kSendMinimalAlt = MakeSendRules(kMinimalAlt);
constexpr SendRules kSendMinimalOld = MakeSendRules(kMinimalOld);

// For each raw byte before, the EscapeRules that then call for an escape,
// one bit each: whether a byte is escaped is one look-up and a shift, with
// no branch.
constexpr std::array<uint8_t, 256> MakeApplying() {
    std::array<uint8_t, 256> applying{};
    for (int previous = 0; previous < 256; ++previous) {
        for (auto rule : {EscapeRule::Never, EscapeRule::Always, EscapeRule::AfterCan, EscapeRule::AfterCr,
                          EscapeRule::AfterAt}) {
            if (RuleApplies(rule, static_cast<uint8_t>(previous))) {
                applying[static_cast<size_t>(previous)] |= static_cast<uint8_t>(1u << static_cast<unsigned>(rule));
            }
        }
    }
    return applying;
}

constexpr std::array<uint8_t, 256> kApplying = MakeApplying();

// Escapes `count` bytes into `out` by `rules`; with `Replace` the bytes sent
// are also written back over `data`. Eight bytes go together while none of
// their values needs a closer look (a load, eight look-ups, two stores);
// eight with one that does go a byte at a time without a branch, which costs
// less than guessing, on random data, where one in about five such groups
// holds a value that may be escaped.
template <bool Replace>
size_t EscapeInto(std::conditional_t<Replace, uint8_t*, const uint8_t*> data, size_t count, uint8_t previous,
                  const SendRules& rules, bool alt, uint8_t* out) {
    static_assert(static_cast<int>(EscapeRule::Never) == 0);
    const uint8_t flip = alt ? 0x40 : 0x80;
    size_t fill = 0;
    auto oneByte = [&](size_t i) {
        const uint16_t sent = rules[data[i]];
        const auto byte = static_cast<uint8_t>(sent);
        const unsigned escaped = (kApplying[previous] >> (sent >> 8)) & 1u;
        if constexpr (Replace) data[i] = byte;
        // Both bytes are written every time (`out` has room for twice the
        // run); the second is kept only when the first is the prefix.
        out[fill] = escaped ? kEscapePrefix : byte;
        out[fill + 1] = static_cast<uint8_t>(byte ^ flip);
        fill += 1 + escaped;
        previous = byte;
    };
    size_t i = 0;
    for (; count - i >= 8; i += 8) {
        // The eight values sent, in memory order, in one word (without
        // replacing they are the bytes themselves).
        uint64_t bytes = 0;
        unsigned any = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const uint16_t sent = rules[data[i + k]];
            const unsigned at = std::endian::native == std::endian::little ? k : 7 - k;
            if constexpr (Replace) bytes |= static_cast<uint64_t>(static_cast<uint8_t>(sent)) << (8 * at);
            any |= sent;
        }
        if ((any >> 8) != 0) {
            for (unsigned k = 0; k < 8; ++k) oneByte(i + k);
            continue;
        }
        if constexpr (Replace) std::memcpy(data + i, &bytes, 8);
        else std::memcpy(&bytes, data + i, 8);
        std::memcpy(out + fill, &bytes, 8);
        fill += 8;
        previous = data[i + 7];
    }
    for (; i < count; ++i) oneByte(i);
    return fill;
}

}  // namespace

const SendRules& SendRulesFor(EscapeSet set, bool alt) {
    if (set == EscapeSet::Minimal) return alt ? kSendMinimalAlt : kSendMinimalOld;
    return alt ? kSendFullAlt : kSendFullOld;
}

size_t ReplaceAndEscape(uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt,
                        uint8_t* out) {
    return EscapeInto<true>(data, count, previous, rules, alt, out);
}

size_t EscapeRun(const uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt,
                 uint8_t* out) {
    return EscapeInto<false>(data, count, previous, rules, alt, out);
}

const EscapeRules& EscapeRulesFor(EscapeSet set, bool alt) {
    if (set == EscapeSet::Minimal) return alt ? kMinimalAlt : kMinimalOld;
    return alt ? kFullAlt : kFullOld;
}

bool NeedsEscape(uint8_t byte, uint8_t previous, EscapeSet set, bool alt) {
    return RuleApplies(EscapeRulesFor(set, alt)[byte], previous);
}

}  // namespace zv
