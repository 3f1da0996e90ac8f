// Term mode's question before a remote's files are received (without
// --dir): its text on the terminal, its answers and its time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zarvane {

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

}  // namespace zarvane
