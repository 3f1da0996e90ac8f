// zarvane term: a plain terminal on the line that runs transfers by itself.
//
// Principles of operation. The person's terminal (/dev/tty) goes into raw
// mode; keys go to the line as typed and line bytes to the screen as they
// come, with two exceptions. Ctrl-A starts a command of the session (send
// files, help, quit). And the module's auto-start string - the first bytes
// a remote sender emits when it starts a batch - starts a receive: the
// string never reaches the screen, and it goes back into the line, with
// whatever followed it, for the module to read as the remote's first hello.
// Unless a download directory was named (--dir), the person is asked first:
// a remote must not drop files into whatever directory the session happens
// to run in.
//
// A transfer runs with the terminal as it was found (the module's windows
// take it over, or plain lines go to stderr); afterwards the session eats
// the module's sign-off for a moment of quiet, takes the terminal back and
// says on one line how the transfer ended.
//
// The terminal's own modes come back on every way out: quitting, a lost
// line, Ctrl-C sent as a signal, SIGTERM and SIGHUP (termination.h: a
// transfer under way is cancelled first), exit() and fatal signals.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transfer_loop/host.h"
#include "lines/line.h"

namespace zarvane {

// The session's keys, for --help and Ctrl-A h; lines end in "\n".
extern const char kTermKeysHelp[];

// Watches the bytes from the line for the auto-start string. Bytes that
// may be the start of it are held back from the screen until the next
// bytes decide; the string may arrive split over any number of reads.
class AutoStartMatcher {
public:
    // An empty string never matches.
    explicit AutoStartMatcher(std::string autoStart);

    struct Outcome {
        std::string show;        // bytes for the screen, in order
        bool started = false;    // the whole string arrived
        std::string forModule;   // started: the string and every byte after it in this read
    };
    // The next bytes from the line.
    Outcome Feed(const uint8_t* data, size_t size);
    // The held-back bytes not yet shown, for a line that has gone quiet
    // (a lone carriage return should not wait for the next byte). They go
    // on counting towards a match.
    std::string ShowHeld();
    // Some bytes are held back that the screen has not had yet.
    bool holding() const { return held_.size() > shown_; }
    // Forgets a partial match (after a transfer).
    void Reset();

private:
    std::string autoStart_;
    std::string held_;   // the longest tail of the input that begins the string
    size_t shown_ = 0;   // how many of `held_` ShowHeld has already given out
};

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

// The answer to "receive the remote's files?" that a key gives: y accepts;
// n, q, Escape and Ctrl-C refuse; any other key leaves the question open.
enum class ReceiveAnswer { Open, Accept, Refuse };
ReceiveAnswer AnswerToReceive(uint8_t key);

// Text for a terminal `columns` wide, broken at blanks into lines joined
// by "\r\n", so the terminal never breaks a word; a word wider than a line
// (a long path) is broken after a '/' where it has one, else at the width.
std::string WrapAtWords(const std::string& text, int columns);

// How long that question waits: a question nobody answers is refused, as a
// closed question is (a person who has walked away has not said yes). The
// remote's sender waits for its first answer for two minutes.
class ReceiveQuestionTimer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kTimeLimit{60};

    explicit ReceiveQuestionTimer(Clock::time_point asked) : deadline_(asked + kTimeLimit) {}
    bool Expired(Clock::time_point now) const { return now >= deadline_; }
    // Milliseconds to wait for a key now: `longest`, or less as the limit nears.
    int WaitMs(Clock::time_point now, int longest) const;

private:
    Clock::time_point deadline_;
};

struct TermOptions {
    enum class Screen { Auto, Always, Never };
    std::string profile;                 // the profile directory the module loads through
    std::string lineSpec;                // the line, as for send and receive
    LineOptions lineOptions;
    TransferOptions transfer;            // for every transfer; send and the names are set each time
    Screen screen = Screen::Auto;        // Auto: the module's windows when the terminal holds them
    // No --dir: a remote's transfer starts only when the person says yes,
    // and every transfer receives into the user's download directory.
    bool askBeforeReceiving = false;
};

// Runs the session until Ctrl-A q (0), a lost line (10), a terminal that
// went away (0), SIGINT (130), SIGTERM (143) or SIGHUP (129); 3 when the
// module, the line or the terminal cannot be used, with the reason on
// stderr.
int RunTerm(const TermOptions& options);

}  // namespace zarvane
