// Term mode's keyboard: what the keys typed in the session ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvane {

// The session's keys, for --help and Ctrl-A h; lines end in "\n".
extern const char kTermKeysHelp[];

// What keys typed in the session ask for.
struct TermCommand {
    enum class Kind {
        ToLine,        // `text` goes to the line as it is
        Quit,
        Help,
        PromptOpen,    // the file prompt opens, empty
        PromptEdit,    // the prompt's text is now `text`
        PromptSubmit,  // Return: `text` names the files to send
        PromptCancel,  // Escape, Ctrl-C or Ctrl-G: the prompt closes, nothing sent
        Unknown,       // Ctrl-A then a key with no meaning; `text` is that key
    };
    Kind kind = Kind::ToLine;
    std::string text;

    bool operator==(const TermCommand&) const = default;
};

// The keyboard's state machine: plain typing, the key after Ctrl-A, and
// the one-line file prompt. Arrow keys and other sequences are passed to
// the line whole while typing, and ignored at the prompt.
class TermKeys {
public:
    static constexpr uint8_t kCommandKey = 0x01;  // Ctrl-A

    // The commands these bytes from the keyboard complete, in order; runs
    // of bytes for the line come as one command.
    std::vector<TermCommand> Feed(const uint8_t* data, size_t size);
    // No more keys are waiting: an Escape held back at the prompt was the
    // Escape key itself, and cancels.
    std::vector<TermCommand> Flush();
    bool prompting() const { return state_ >= State::Prompt; }
    // Back to plain typing, dropping a half-typed command or prompt.
    void Reset();

private:
    enum class State { Typing, Command, Prompt, PromptEscape, PromptSequence };
    void Key(uint8_t key, std::vector<TermCommand>& out);
    void PromptKey(uint8_t key, std::vector<TermCommand>& out);

    State state_ = State::Typing;
    std::string prompt_;  // the prompt's text so far
};

// The names typed at the file prompt: separated by blanks, a name with
// blanks in single or double quotes. Patterns are left for the expansion.
std::vector<std::string> SplitFileNames(const std::string& typed);

}  // namespace zarvane
