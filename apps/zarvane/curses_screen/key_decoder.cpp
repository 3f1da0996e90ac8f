/*
 * Turns terminal keys into the actions the windows take: key strokes, clicks, resize, redraw and
 * interrupt. Terminals send Alt with a letter as Escape followed by that letter, so Feed holds an
 * Escape back until the next key shows what it was. The caller has to call Flush when no key
 * follows, or a lone Escape stays held.
 */
#include "key_decoder.h"

namespace zarvane {

namespace {

constexpr char32_t kEscape = 27;
constexpr char32_t kCtrlC = 3;
constexpr char32_t kCtrlL = 12;

KeyAction Stroke(const plat::KeyStroke& stroke) { return {KeyAction::Kind::Stroke, stroke}; }
KeyAction Key(unsigned virtualKey, bool shift = false) { return Stroke(plat::KeyStroke::Key(virtualKey, shift)); }

bool Printable(char32_t ch) { return ch >= 32 && ch != 127; }

// What a key means when no Escape waits; nothing for keys the windows
// have no use for.
std::vector<KeyAction> Decode(const TerminalKey& key) {
    using Kind = TerminalKey::Kind;
    switch (key.kind) {
        case Kind::Up: return {Key(plat::VK_UP)};
        case Kind::Down: return {Key(plat::VK_DOWN)};
        case Kind::Left: return {Key(plat::VK_LEFT)};
        case Kind::Right: return {Key(plat::VK_RIGHT)};
        case Kind::Home: return {Key(plat::VK_HOME)};
        case Kind::End: return {Key(plat::VK_END)};
        case Kind::Delete: return {Key(plat::VK_DELETE)};
        case Kind::BackTab: return {Key(plat::VK_TAB, true)};
        case Kind::Backspace: return {Key(plat::VK_BACK)};
        case Kind::Enter: return {Key(plat::VK_RETURN)};
        case Kind::Resize: return {{KeyAction::Kind::Resize, {}}};
        case Kind::Click: return {{KeyAction::Kind::Click, {}, key.x, key.y}};
        case Kind::Unknown: return {};
        case Kind::Char: break;
    }
    switch (key.ch) {
        case kCtrlC: return {{KeyAction::Kind::Interrupt, {}}};
        case kCtrlL: return {{KeyAction::Kind::Redraw, {}}};
        case U'\t': return {Key(plat::VK_TAB)};
        case U'\r':
        case U'\n': return {Key(plat::VK_RETURN)};
        // Terminals differ in which of these two codes Backspace sends, so both are taken.
        case 8:
        case 127: return {Key(plat::VK_BACK)};
        default: break;
    }
    // Control characters not handled above are dropped.
    if (!Printable(key.ch)) return {};
    return {Stroke(plat::KeyStroke::Char(key.ch))};
}

}  // namespace

std::vector<KeyAction> KeyDecoder::Feed(const TerminalKey& key) {
    const bool escape = key.kind == TerminalKey::Kind::Char && key.ch == kEscape;
    if (!escapePending_) {
        escapePending_ = escape;
        return escape ? std::vector<KeyAction>{} : Decode(key);
    }
    // Escape then v becomes Alt+v, one action for two keys. Tab and Return are not printable, so
    // they take the path below.
    if (key.kind == TerminalKey::Kind::Char && Printable(key.ch)) {
        escapePending_ = false;
        return {Stroke(plat::KeyStroke::Alt(key.ch))};
    }
    // Escape, then a key that cannot be its Alt partner.
    std::vector<KeyAction> actions = Flush();
    // Escape then Up gives the Escape stroke followed by Up. After two Escapes the first is
    // delivered and the second is now the one held, still able to start an Alt pair.
    escapePending_ = escape;
    if (!escape) {
        for (const KeyAction& action : Decode(key)) actions.push_back(action);
    }
    return actions;
}

// Clearing the flag makes a repeated call return nothing, so a held Escape is delivered once.
std::vector<KeyAction> KeyDecoder::Flush() {
    if (!escapePending_) return {};
    escapePending_ = false;
    return {Key(plat::VK_ESCAPE)};
}

}  // namespace zarvane
