/*
 * Checks the parts a terminal session is built from. AutoStartMatcher splits the line's bytes
 * between the screen and the module once a start string is seen, and TermKeys turns typed bytes
 * into commands, with Ctrl-A as the prefix key. Both keep state from one read to the next, so the
 * tests feed them streams cut at different places. The rest covers splitting typed file names,
 * wrapping text to a width, the time limit of a question and putting bytes back into a Line.
 */
#include "term_mode/term_mode.h"
#include "term_mode/auto_start.h"
#include "term_mode/receive_question.h"
#include "term_mode/term_keys.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zarvane {
namespace {

const std::string kAutoStart = "\rZV*\x02R";

// The pointer lasts only as long as `text`. A literal passed here makes a temporary string that
// lives to the end of the full expression, which is long enough for a Feed call but not for
// storing the result.
const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// What a session makes of a stream from the line read in the given
// pieces: the screen's bytes, and once started, the module's.
struct Watched {
    std::string shown;
    bool started = false;
    std::string forModule;
};

// Once the matcher reports a start it is fed no more, and later reads go to the module untouched.
Watched Watch(const std::vector<std::string>& reads) {
    AutoStartMatcher matcher(kAutoStart);
    Watched result;
    for (const std::string& read : reads) {
        if (result.started) {
            result.forModule += read;  // still in the line, after what went back
            continue;
        }
        AutoStartMatcher::Outcome outcome = matcher.Feed(Bytes(read), read.size());
        result.shown += outcome.show;
        result.started = outcome.started;
        // Assigned, not appended: the read that completes the match yields the whole start string,
        // including bytes that came in earlier reads.
        result.forModule = outcome.forModule;
    }
    return result;
}

// The last piece may be shorter. `size` must be at least 1, as the loop advances by it.
std::vector<std::string> Pieces(const std::string& stream, size_t size) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < stream.size(); at += size) pieces.push_back(stream.substr(at, size));
    return pieces;
}

TEST(AutoStartMatcherTest, FindsTheStringHoweverTheReadsCutIt) {
    // Each CR here could begin the start string, and the byte after it proves otherwise, so these
    // bytes are held for a moment and must still reach the screen in order.
    const std::string before = "Welcome\r\nDLP Zarvane\r\n\r\n";
    const std::string after = std::string("\x01\x80 hello frame", 14);
    const std::string stream = before + kAutoStart + after;
    for (size_t size = 1; size <= stream.size(); ++size) {
        Watched watched = Watch(Pieces(stream, size));
        EXPECT_EQ(watched.shown, before) << "reads of " << size;
        EXPECT_TRUE(watched.started) << "reads of " << size;
        EXPECT_EQ(watched.forModule, kAutoStart + after) << "reads of " << size;
    }
    // One cut at each place in the stream. Cut at 27, the first read ends in "\rZV" and the second
    // begins with "*"; the module must still get the string from its CR on.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        Watched watched = Watch({stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(watched.shown, before) << "cut at " << cut;
        EXPECT_EQ(watched.forModule, kAutoStart + after) << "cut at " << cut;
    }
}

TEST(AutoStartMatcherTest, NearMissesAreShownWholeAndInOrder) {
    struct Case {
        std::string stream;
        std::string shown;
        bool started;
    };
    // In "\rZV\rZV*\x02R" the second CR breaks the first match and begins the real one, so only
    // the first three bytes are shown. With three CRs in a row, each new one releases the one
    // before it. In "x\rZV*" four bytes stay held, because the stream ends before the match is
    // decided.
    const Case cases[] = {
        {"plain text\r\n", "plain text\r\n", false},
        {"\rZV*\x02Q ready", "\rZV*\x02Q ready", false},    // a receiver's hello starts nothing
        {"\rZV\rZV*\x02R", "\rZV", true},                    // a failed match hides the real one
        {"\r\r\rZV*\x02R", "\r\r", true},
        {"\rZ\r\n", "\rZ\r\n", false},
        {"x\rZV*", "x", false},                               // held: may be the start
    };
    for (const Case& c : cases) {
        // Reads of one byte make every partial match span several reads.
        Watched watched = Watch(Pieces(c.stream, 1));
        EXPECT_EQ(watched.shown, c.shown) << testing::PrintToString(c.stream);
        EXPECT_EQ(watched.started, c.started) << testing::PrintToString(c.stream);
    }
}

TEST(AutoStartMatcherTest, HeldBytesShowOnceWhenTheLineGoesQuiet) {
    AutoStartMatcher matcher(kAutoStart);
    // The CR may begin the start string, so it is held back until ShowHeld gives it out, once.
    EXPECT_EQ(matcher.Feed(Bytes("50%\r"), 4).show, "50%");
    EXPECT_TRUE(matcher.holding());
    EXPECT_EQ(matcher.ShowHeld(), "\r");
    EXPECT_FALSE(matcher.holding());
    EXPECT_EQ(matcher.ShowHeld(), "");
    // Shown once, not again when the match fails...
    EXPECT_EQ(matcher.Feed(Bytes("60%"), 3).show, "60%");
    // ...and a match still counts the bytes shown early.
    matcher.Feed(Bytes("\r"), 1);
    // The CR goes to the screen here, yet the matcher still counts it as matched. The next read
    // therefore completes the string, shows nothing more and hands the module the CR again with
    // the rest.
    matcher.ShowHeld();
    AutoStartMatcher::Outcome outcome = matcher.Feed(Bytes("ZV*\x02R!"), 6);
    EXPECT_EQ(outcome.show, "");
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.forModule, kAutoStart + "!");
}

TEST(AutoStartMatcherTest, ResetForgetsAPartialMatchAndNoStringMatchesNothing) {
    AutoStartMatcher matcher(kAutoStart);
    // Without the Reset the three bytes fed next would complete the string and start the module.
    matcher.Feed(Bytes("\rZV"), 3);
    matcher.Reset();
    EXPECT_FALSE(matcher.Feed(Bytes("*\x02R"), 3).started);

    AutoStartMatcher none("");
    AutoStartMatcher::Outcome outcome = none.Feed(Bytes(kAutoStart), kAutoStart.size());
    EXPECT_EQ(outcome.show, kAutoStart);
    EXPECT_FALSE(outcome.started);
}

using Kind = TermCommand::Kind;

TEST(TermKeysTest, KeysBecomeCommands) {
    struct Case {
        std::string keys;
        std::vector<TermCommand> commands;
    };
    // Ctrl-A twice sends one Ctrl-A, and an unknown key after it is reported instead of sent. In
    // the prompt, edits within one read give a single PromptEdit with the final text: "ab",
    // delete, "c" becomes "ac". One backspace removes both bytes of an é, Ctrl-U clears the text,
    // cursor keys are dropped, and Ctrl-C or Ctrl-G cancels. Some literals are split in two
    // because a following b or c would be read as part of the hex escape.
    const Case cases[] = {
        {"ls -l\r", {{Kind::ToLine, "ls -l\r"}}},
        {"\x1b[A\x03", {{Kind::ToLine, "\x1b[A\x03"}}},  // sequences and Ctrl-C go to the line
        {"a\x01\x01" "b", {{Kind::ToLine, "a\x01" "b"}}},
        {"x\x01q", {{Kind::ToLine, "x"}, {Kind::Quit, ""}}},
        {"\x01Q", {{Kind::Quit, ""}}},
        {"\x01h\x01?", {{Kind::Help, ""}, {Kind::Help, ""}}},
        {"\x01z!", {{Kind::Unknown, "z"}, {Kind::ToLine, "!"}}},
        {"\x01sab\x7f" "c\r", {{Kind::PromptOpen, ""}, {Kind::PromptEdit, "ac"}, {Kind::PromptSubmit, "ac"}}},
        {"\x01sx\x1b[Dy\x1bOHz\r", {{Kind::PromptOpen, ""}, {Kind::PromptEdit, "xyz"}, {Kind::PromptSubmit, "xyz"}}},
        {"\x01s\xc3\xa9\x08", {{Kind::PromptOpen, ""}, {Kind::PromptEdit, ""}}},
        {"\x01sold\x15new\n", {{Kind::PromptOpen, ""}, {Kind::PromptEdit, "new"}, {Kind::PromptSubmit, "new"}}},
        {"\x01sx\x03y", {{Kind::PromptOpen, ""}, {Kind::PromptEdit, "x"}, {Kind::PromptCancel, ""},
                         {Kind::ToLine, "y"}}},
        {"\x01s\x07", {{Kind::PromptOpen, ""}, {Kind::PromptCancel, ""}}},
        {"\x01s\x1bq", {{Kind::PromptOpen, ""}, {Kind::PromptCancel, ""}}},  // Alt+q
        {"\x01s\x01\t\r", {{Kind::PromptOpen, ""}, {Kind::PromptSubmit, ""}}},
    };
    for (const Case& c : cases) {
        TermKeys keys;
        EXPECT_EQ(keys.Feed(Bytes(c.keys), c.keys.size()), c.commands) << testing::PrintToString(c.keys);
    }
}

TEST(TermKeysTest, StateCarriesOverBetweenReads) {
    TermKeys keys;
    EXPECT_TRUE(keys.Feed(Bytes("\x01"), 1).empty());
    EXPECT_TRUE(keys.Flush().empty());  // Ctrl-A waits for its key, however long
    EXPECT_EQ(keys.Feed(Bytes("s"), 1), (std::vector<TermCommand>{{Kind::PromptOpen, ""}}));
    EXPECT_TRUE(keys.prompting());
    // In the prompt a lone ESC may be the start of a cursor key's sequence, so it gives nothing
    // until Flush says no more followed; then it cancels. Outside the prompt ESC goes to the line
    // at once and leaves nothing to flush.
    EXPECT_TRUE(keys.Feed(Bytes("\x1b"), 1).empty());
    EXPECT_EQ(keys.Flush(), (std::vector<TermCommand>{{Kind::PromptCancel, ""}}));
    EXPECT_FALSE(keys.prompting());
    EXPECT_EQ(keys.Feed(Bytes("\x1b"), 1), (std::vector<TermCommand>{{Kind::ToLine, "\x1b"}}));
    EXPECT_TRUE(keys.Flush().empty());

    keys.Feed(Bytes("\x01spart"), 6);
    keys.Reset();
    EXPECT_FALSE(keys.prompting());
    // Submitting an empty text shows that Reset dropped "part" as well as the open prompt.
    EXPECT_EQ(keys.Feed(Bytes("\x01s\r"), 3),
              (std::vector<TermCommand>{{Kind::PromptOpen, ""}, {Kind::PromptSubmit, ""}}));
}

TEST(SplitFileNamesTest, BlanksSeparateAndQuotesKeepThem) {
    struct Case {
        std::string typed;
        std::vector<std::string> names;
    };
    // A quoted part joins the text it touches, so dir/'a b'c is one name. The other kind of quote
    // is an ordinary character inside, an empty pair still makes a name, and an unclosed quote
    // runs to the end.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a.bin  b.bin\tc*.txt", {"a.bin", "b.bin", "c*.txt"}},
        {"'my file.txt' \"it's here\" x", {"my file.txt", "it's here", "x"}},
        {"dir/'a b'c", {"dir/a bc"}},
        {"\"\"", {""}},
        {"'unclosed name", {"unclosed name"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFileNames(c.typed), c.names) << c.typed;
}

// The question before a remote writes files closes by itself: unanswered
// for a minute it is a no, and the wait for a key never runs past that.
TEST(WrapAtWordsTest, LinesBreakAtBlanksAndALongPathAfterASlash) {
    struct Case {
        const char* text;
        int columns;
        const char* wrapped;
    };
    // The blank at a break is dropped. A break at a blank comes first: "into /home/someone/" would
    // fit in 20 columns, but the path moves to its own line before it is cut after slashes. A word
    // with neither is cut at the width. The last case is exactly 28 cells up to the colon but 29
    // bytes, so counting bytes would break it too early.
    const Case cases[] = {
        {"receive them? (y/n)", 80, "receive them? (y/n)"},
        {"the remote wants to send files into /home/ann/Downloads: receive them? (y/n)", 40,
         "the remote wants to send files into\r\n/home/ann/Downloads: receive them? (y/n)"},
        {"into /home/someone/Downloads/incoming/pictures: receive", 20,
         "into\r\n/home/someone/\r\nDownloads/incoming/\r\npictures: receive"},
        {"abcdefghij", 4, "abcd\r\nefgh\r\nij"},
        // Cells, not bytes: a name in UTF-8 is as wide as its letters.
        {"into /home/J\u00fcrgen/Downloads: yes", 28, "into /home/J\u00fcrgen/Downloads:\r\nyes"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapAtWords(c.text, c.columns), c.wrapped) << c.text;
}

TEST(ReceiveQuestionTimerTest, AnUnansweredQuestionExpiresAfterAMinute) {
    using namespace std::chrono_literals;
    // Times are offsets from a fixed point, so the test never has to sleep.
    const auto asked = ReceiveQuestionTimer::Clock::time_point{} + 1000s;
    const ReceiveQuestionTimer timer(asked);
    EXPECT_FALSE(timer.Expired(asked));
    EXPECT_FALSE(timer.Expired(asked + 59999ms));
    EXPECT_TRUE(timer.Expired(asked + 60s));
    EXPECT_EQ(timer.WaitMs(asked, 1000), 1000);
    EXPECT_EQ(timer.WaitMs(asked + 59500ms, 1000), 500);
    // 100 microseconds are left, and they round up to 1 ms: a wait of 0 would say the time is up
    // while Expired is still false. Past the minute the result stays at 0 and does not go
    // negative.
    EXPECT_EQ(timer.WaitMs(asked + 59999900us, 1000), 1);
    EXPECT_EQ(timer.WaitMs(asked + 61s, 1000), 0);
}

TEST(LineUnreadTest, PutBackBytesComeBeforeWhatArrivedSince) {
    int pair[2];
    // pair[0] becomes the Line under test and pair[1] plays the far end.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string error;
    auto line = Line::Open("fd:" + std::to_string(pair[0]), {}, error);
    ASSERT_TRUE(line) << error;
    ASSERT_EQ(write(pair[1], "world", 5), 5);
    line->Wait(1000);
    line->Pump();
    uint8_t taken[16] = {};
    ASSERT_EQ(line->Take(taken, 2), 2u);
    // Taking two bytes left "rld" in the line. The six put back go in front of it, which makes the
    // nine bytes of the next Take. They need not be the bytes that were taken.
    line->Unread(Bytes("hello "), 6);
    ASSERT_EQ(line->Take(taken, sizeof taken), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(taken), 9), "hello rld");
    close(pair[1]);
}

}  // namespace
}  // namespace zarvane
