#include "protocol/escaping.h"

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
    if (set == EscapeSet::Minimal) return EscapeRule::Never;
    switch (byte) {
        case kXon:
        case kXoff:
            return EscapeRule::Always;
        case 0x91:
        case 0x93:
            // In OLD mode these are the escaped forms of XON and XOFF.
            return alt ? EscapeRule::Always : EscapeRule::Never;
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

size_t Escape(uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt, uint8_t* out) {
    static_assert(static_cast<int>(EscapeRule::Never) == 0);
    size_t i = 0;
    size_t fill = 0;
    while (i < count) {
        // Bytes whose value never needs an escape go eight at a time while
        // none of them needs a closer look: independent loads instead of a
        // branch a byte.
        while (count - i >= 8) {
            uint16_t sent[8];
            unsigned any = 0;
            for (int k = 0; k < 8; ++k) {
                sent[k] = rules[data[i + k]];
                any |= sent[k];
            }
            if ((any >> 8) != 0) break;
            for (int k = 0; k < 8; ++k) data[i + k] = out[fill + k] = static_cast<uint8_t>(sent[k]);
            i += 8;
            fill += 8;
        }
        // Then a byte at a time while they need a closer look (where nearly
        // every byte is escaped, eight together would rarely pass); the raw
        // byte before each is already what was sent for it.
        while (i < count) {
            const uint16_t sent = rules[data[i]];
            const auto byte = static_cast<uint8_t>(sent);
            const uint8_t before = i == 0 ? previous : data[i - 1];
            data[i] = byte;
            if (RuleApplies(static_cast<EscapeRule>(sent >> 8), before)) {
                out[fill++] = kEscapePrefix;
                out[fill++] = EscapeTransform(byte, alt);
            } else {
                out[fill++] = byte;
            }
            ++i;
            if (i < count && (rules[data[i]] >> 8) == 0) break;
        }
    }
    return fill;
}

}  // namespace

const SendRules& SendRulesFor(EscapeSet set, bool alt) {
    if (set == EscapeSet::Minimal) return alt ? kSendMinimalAlt : kSendMinimalOld;
    return alt ? kSendFullAlt : kSendFullOld;
}

size_t ReplaceAndEscape(uint8_t* data, size_t count, uint8_t previous, const SendRules& rules, bool alt,
                        uint8_t* out) {
    return Escape(data, count, previous, rules, alt, out);
}

const EscapeRules& EscapeRulesFor(EscapeSet set, bool alt) {
    if (set == EscapeSet::Minimal) return alt ? kMinimalAlt : kMinimalOld;
    return alt ? kFullAlt : kFullOld;
}

bool NeedsEscape(uint8_t byte, uint8_t previous, EscapeSet set, bool alt) {
    return RuleApplies(EscapeRulesFor(set, alt)[byte], previous);
}

}  // namespace zv
