/*
 * Turns raw keyboard bytes into commands for the session. Feed hands each byte to Key, which
 * passes it to PromptKey while the file prompt is open; the state and the prompt's text last
 * between calls, so a command or an escape sequence may arrive split over reads. The caller runs
 * Flush when no more input is waiting, since only that pause tells the Escape key from the start
 * of a sequence. SplitFileNames stands apart and cuts the submitted text into names.
 */
#include "term_mode/term_keys.h"

namespace zarvane {

const char kTermKeysHelp[] =
    "Keys: Ctrl-A s       send files: names or wildcard patterns, quoted if they\n"
    "                     hold blanks; Return sends, Escape or Ctrl-C cancels\n"
    "      Ctrl-A q       quit\n"
    "      Ctrl-A h       this help\n"
    "      Ctrl-A Ctrl-A  a Ctrl-A to the line\n"
    "Every other key goes to the line. A remote that starts sending starts a\n"
    "receive here: into --dir, or, without --dir, after you say y, into your\n"
    "download directory ($XDG_DOWNLOAD_DIR, else ~/Downloads); no answer\n"
    "within 60 s is a no.\n";

namespace {

void AppendToLine(std::vector<TermCommand>& out, uint8_t key) {
    // Only the last command is extended, which keeps the order: "ab", Ctrl-A h, "c" gives ToLine
    // "ab", Help, ToLine "c".
    if (out.empty() || out.back().kind != TermCommand::Kind::ToLine) out.push_back({TermCommand::Kind::ToLine, {}});
    out.back().text.push_back(static_cast<char>(key));
}

// Keys typed in a row (a paste) make one edit, not one per key.
void PromptEdited(std::vector<TermCommand>& out, const std::string& text) {
    if (!out.empty() && out.back().kind == TermCommand::Kind::PromptEdit) {
        // Each edit carries the whole text, so the newer one can replace the older without loss.
        out.back().text = text;
    } else {
        out.push_back({TermCommand::Kind::PromptEdit, text});
    }
}

// Backspace takes a whole character, however many bytes UTF-8 gave it.
void DropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<uint8_t>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // The loop has taken the continuation bytes; this takes the lead byte, or a plain ASCII
    // character. For C3 A9 the loop drops A9 and this drops C3.
    if (!text.empty()) text.pop_back();
}

}  // namespace

std::vector<TermCommand> TermKeys::Feed(const uint8_t* data, size_t size) {
    std::vector<TermCommand> out;
    for (size_t i = 0; i < size; ++i) Key(data[i], out);
    return out;
}

std::vector<TermCommand> TermKeys::Flush() {
    // A sequence already begun, or a Ctrl-A waiting for its key, is left to go on with the next
    // Feed.
    if (state_ != State::PromptEscape) return {};
    Reset();
    return {{TermCommand::Kind::PromptCancel, {}}};
}

void TermKeys::Reset() {
    state_ = State::Typing;
    prompt_.clear();
}

void TermKeys::Key(uint8_t key, std::vector<TermCommand>& out) {
    using Kind = TermCommand::Kind;
    switch (state_) {
        case State::Typing:
            if (key == kCommandKey) {
                state_ = State::Command;
            } else {
                AppendToLine(out, key);
            }
            return;
        case State::Command:
            // Set before the key is judged, so every choice but the prompt ends in plain typing.
            state_ = State::Typing;
            switch (key) {
                case kCommandKey: AppendToLine(out, key); return;
                case 's':
                case 'S':
                    // The prompt's text is already empty here, because every way out of the prompt
                    // goes through Reset.
                    state_ = State::Prompt;
                    out.push_back({Kind::PromptOpen, {}});
                    return;
                case 'q':
                case 'Q': out.push_back({Kind::Quit, {}}); return;
                case 'h':
                case 'H':
                case '?': out.push_back({Kind::Help, {}}); return;
                default: out.push_back({Kind::Unknown, std::string(1, static_cast<char>(key))}); return;
            }
        case State::Prompt: PromptKey(key, out); return;
        case State::PromptEscape:
            // Left arrow is Escape, '[', 'D': the '[' leads to PromptSequence, the 'D' ends it,
            // and the typed text is kept.
            if (key == '[' || key == 'O') {
                state_ = State::PromptSequence;
                return;
            }
            // Escape and a key at once (Alt+key): the Escape still cancels.
            Reset();
            out.push_back({Kind::PromptCancel, {}});
            return;
        case State::PromptSequence:
            // Parameters and intermediates come first; a byte from '@' to
            // '~' ends the sequence.
            if (key >= 0x40 && key <= 0x7E) state_ = State::Prompt;
            return;
    }
}

void TermKeys::PromptKey(uint8_t key, std::vector<TermCommand>& out) {
    using Kind = TermCommand::Kind;
    switch (key) {
        case '\r':
        case '\n':
            // The text must be copied out before Reset clears it.
            out.push_back({Kind::PromptSubmit, prompt_});
            Reset();
            return;
        case 0x1B: state_ = State::PromptEscape; return;
        case 0x03:  // Ctrl-C
        case 0x07:  // Ctrl-G
            Reset();
            out.push_back({Kind::PromptCancel, {}});
            return;
        case 0x7F:
        case 0x08:
            DropLastCharacter(prompt_);
            PromptEdited(out, prompt_);
            return;
        case 0x15:  // Ctrl-U
            prompt_.clear();
            PromptEdited(out, prompt_);
            return;
        default:
            // Other control keys, Tab among them, are ignored. Bytes from 0x80 up pass, so UTF-8
            // text builds up byte by byte.
            if (key < 0x20) return;
            prompt_.push_back(static_cast<char>(key));
            PromptEdited(out, prompt_);
            return;
    }
}

std::vector<std::string> SplitFileNames(const std::string& typed) {
    std::vector<std::string> names;
    std::string name;
    // Kept apart from the name's text so that a pair of quotes with nothing between them still
    // yields an empty name.
    bool inName = false;
    char quote = 0;
    for (char c : typed) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                name.push_back(c);
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Quotes may open in the middle of a name and join it: a" b"c is the one name "a bc".
            inName = true;
        } else if (c == ' ' || c == '\t') {
            if (inName) names.push_back(name);
            name.clear();
            inName = false;
        } else {
            name.push_back(c);
            inName = true;
        }
    }
    // No blank follows the last name, so it is added here; an unclosed quote runs to the end of
    // the text.
    if (inName) names.push_back(name);
    return names;
}

}  // namespace zarvane
