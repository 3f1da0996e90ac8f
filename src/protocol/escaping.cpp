/*
 * Works out at compile time, for each pairing of set and mode, when every byte value must be
 * escaped, so a sender's loop needs one lookup and, for some values, the raw byte before it.
 */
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

}  // namespace

const EscapeRules& EscapeRulesFor(EscapeSet set, bool alt) {
    if (set == EscapeSet::Minimal) return alt ? kMinimalAlt : kMinimalOld;
    return alt ? kFullAlt : kFullOld;
}

bool NeedsEscape(uint8_t byte, uint8_t previous, EscapeSet set, bool alt) {
    return RuleApplies(EscapeRulesFor(set, alt)[byte], previous);
}

}  // namespace zv
