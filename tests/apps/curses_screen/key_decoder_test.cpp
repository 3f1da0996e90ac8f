/*
 * Feeds lists of terminal keys to a fresh KeyDecoder per case and compares the resulting actions,
 * written as short strings, with a table. The decoder may hold an Escape back until the next key
 * shows whether it means Alt, so the driving helper collects what Feed returns for each key and
 * then what Flush still releases, in one ordered list. Strings let one table mix strokes, clicks,
 * interrupts, redraws and resizes, and make a mismatch readable.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvane {
namespace {

using Kind = TerminalKey::Kind;

TerminalKey Ch(char32_t c) { return {Kind::Char, c}; }
TerminalKey Fn(Kind kind) { return {kind, 0}; }

std::string Describe(const KeyAction& action) {
    switch (action.kind) {
        case KeyAction::Kind::Interrupt: return "interrupt";
        case KeyAction::Kind::Redraw: return "redraw";
        case KeyAction::Kind::Resize: return "resize";
        case KeyAction::Kind::Click: return "click " + std::to_string(action.x) + "," + std::to_string(action.y);
        case KeyAction::Kind::Stroke: break;
    }
    const plat::KeyStroke& s = action.stroke;
    // The order decides the label: Alt wins, then a key code, and what is left is a typed
    // character. Codes are printed in decimal, so Alt+c becomes "alt 99".
    if (s.alt) return "alt " + std::to_string(s.ch);
    if (s.key) return "key " + std::to_string(s.key) + (s.shift ? " shift" : "");
    return "char " + std::to_string(s.ch);
}

// Feeds the keys, then says no more are waiting.
std::vector<std::string> Decode(const std::vector<TerminalKey>& keys) {
    KeyDecoder decoder;
    std::vector<std::string> out;
    for (const TerminalKey& key : keys) {
        for (const KeyAction& action : decoder.Feed(key)) out.push_back(Describe(action));
    }
    // An Escape at the very end comes out here: for {27} the loop adds nothing and the flush gives
    // "key 27".
    for (const KeyAction& action : decoder.Flush()) out.push_back(Describe(action));
    return out;
}

struct Case {
    const char* name;
    std::vector<TerminalKey> keys;
    std::vector<std::string> actions;
};

TEST(KeyDecoder, TerminalKeysBecomeStrokes) {
    // With two Escapes, the second releases the first as "key 27" and is held in its turn, until
    // the x makes it "alt 120".
    const Case cases[] = {
        {"letters and UTF-8 are typed", {Ch(U'a'), Ch(U'\u00e9')}, {"char 97", "char 233"}},
        {"Escape then a letter is Alt", {Ch(27), Ch(U'c')}, {"alt 99"}},
        {"Escape with nothing after stands alone", {Ch(27)}, {"key 27"}},
        {"Escape before a function key stands alone", {Ch(27), Fn(Kind::Up)}, {"key 27", "key 38"}},
        {"two Escapes: the first alone", {Ch(27), Ch(27), Ch(U'x')}, {"key 27", "alt 120"}},
        {"Escape before a control character", {Ch(27), Ch(U'\t')}, {"key 27", "key 9"}},
        {"Return from CR, LF or the keypad", {Ch(U'\r'), Ch(U'\n'), Fn(Kind::Enter)}, {"key 13", "key 13", "key 13"}},
        {"Backspace in its three forms", {Ch(127), Ch(8), Fn(Kind::Backspace)}, {"key 8", "key 8", "key 8"}},
        {"Tab and back-tab", {Ch(U'\t'), Fn(Kind::BackTab)}, {"key 9", "key 9 shift"}},
        {"editing keys", {Fn(Kind::Home), Fn(Kind::End), Fn(Kind::Delete)}, {"key 36", "key 35", "key 46"}},
        {"Ctrl-C, Ctrl-L and a resize", {Ch(3), Ch(12), Fn(Kind::Resize)}, {"interrupt", "redraw", "resize"}},
        {"a click after a held Escape: both", {Ch(27), {Kind::Click, 0, 12, 5}}, {"key 27", "click 12,5"}},
        {"other control characters and unknown keys do nothing", {Ch(1), Ch(0x1F), Fn(Kind::Unknown)}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.keys), c.actions) << c.name;
}

}  // namespace
}  // namespace zarvane
