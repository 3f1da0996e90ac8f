// Each text the host reads from the module, formatted as the module writes
// it and parsed back as the host reads it.
#include "zarvane/status_texts.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(StatusTexts, FinishedLineRoundTrips) {
    // The last line has different values in all three fields, so a parser that swaps two of them
    // fails.
    for (FinishedLine line : {FinishedLine{0, 0, 4}, FinishedLine{2, 1, 0}, FinishedLine{65535, 300, 13}}) {
        std::string text = FormatFinishedLine(line);
        // Ends the test when parsing fails, since the lines below dereference the optional.
        auto back = ParseFinishedLine(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->sent, line.sent);
        EXPECT_EQ(back->received, line.received);
        EXPECT_EQ(back->exitCode, line.exitCode);
    }
    // The exact text is checked as well, because a round trip would still succeed if the formatter
    // and the parser changed together.
    EXPECT_EQ(FormatFinishedLine({2, 1, 0}), "Zarvane finished! (t:2 r:1)  Exit code = 0");
    // Both parts are required: the first text lacks the exit code, the second has one but does not
    // begin as a finished line.
    EXPECT_FALSE(ParseFinishedLine("Zarvane finished! (t:2 r:1)"));
    EXPECT_FALSE(ParseFinishedLine("Transfer aborted.  Exit code = 10"));
}

TEST(StatusTexts, CountsLineRoundTrips) {
    for (CountsLine line : {CountsLine{0, 0, 0, 0}, CountsLine{6, 2, 9, 7}}) {
        std::string text = FormatCountsLine(line);
        auto back = ParseCountsLine(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->sentDirectories, line.sentDirectories);
        EXPECT_EQ(back->receivedDirectories, line.receivedDirectories);
        EXPECT_EQ(back->announced, line.announced);
        EXPECT_EQ(back->taken, line.taken);
    }
    EXPECT_EQ(FormatCountsLine({6, 0, 3, 2}), "Directories: t:6 r:0; entries announced: 3, taken: 2");
    // Another status line of the module must not be mistaken for this one.
    EXPECT_FALSE(ParseCountsLine(FormatFinishedLine({1, 0, 0})));
}

// The name is free text and may itself look like the counts. "x (1 blocks, 2 bytes)" gets " (1
// blocks, 5 bytes)" appended, and must come back whole with size 5, so the counts have to be taken
// from the end of the text.
TEST(StatusTexts, FileAnnouncementRoundTripsWhateverTheName) {
    struct Case {
        const char* name;
        unsigned blocks;
        int64_t size;
    };
    // 4294967295 is the largest unsigned 32-bit value; the size must come through without turning
    // negative.
    for (Case c : {Case{"report.txt", 12, 11000}, Case{"a (b).bin", 4, 4000}, Case{"/dl/empty", 0, 0},
                   Case{"big.iso", 65535, 4294967295LL}, Case{"x (1 blocks, 2 bytes)", 1, 5}}) {
        std::string text = c.name + FormatAnnouncementCounts(c.blocks, c.size);
        auto back = ParseFileAnnouncement(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->name, c.name);
        EXPECT_EQ(back->blocks, c.blocks);
        EXPECT_EQ(back->size, c.size);
    }
    EXPECT_EQ(FormatAnnouncementCounts(12, 11000), " (12 blocks, 11000 bytes)");
    // Refused in turn: a refusal message whose tail is a well-formed count, an empty name, a
    // missing byte count, a negative size, and text after the closing bracket.
    for (const char* text : {"Not allowed to write x (1 blocks, 5 bytes)", " (1 blocks, 5 bytes)", "x (1 blocks)",
                             "x (1 blocks, -5 bytes)", "x (1 blocks, 5 bytes) more"})
        EXPECT_FALSE(ParseFileAnnouncement(text)) << text;
}

TEST(StatusTexts, BlockLinesOfBothSidesRoundTrip) {
    // An absent `unanswered` and a value of 0 are different states: the first leaves "/w:" out of
    // the line, the second must come back as 0 and not as absent.
    for (BlockLine line : {BlockLine{3, 3072, std::nullopt, 960}, BlockLine{1, 0, std::nullopt, 0},
                           BlockLine{59, 31744, 2, 11520}, BlockLine{65535, 4294967295LL, 0, 65535}}) {
        std::string text = FormatBlockLine(line);
        auto back = ParseBlockLine(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->block, line.block);
        EXPECT_EQ(back->bytes, line.bytes);
        EXPECT_EQ(back->unanswered, line.unanswered);
        EXPECT_EQ(back->cps, line.cps);
        // What the status line shows may carry more after the rate.
        EXPECT_TRUE(ParseBlockLine(text + "R")) << text;
    }
    // The two forms also end differently, in a space without `unanswered` and in a carriage return
    // with it.
    EXPECT_EQ(FormatBlockLine({3, 3072, std::nullopt, 960}), "Block 3 (3072 bytes) 960 cps ");
    EXPECT_EQ(FormatBlockLine({3, 3000, 2, 11520}), "Block 3 (3000 bytes/w:2) 11520 cps\r");
    // A block line without its rate is not accepted, nor are other progress texts.
    for (const char* text : {"Block 3", "Block 3 (3072 bytes)", "Verify 3", "."})
        EXPECT_FALSE(ParseBlockLine(text)) << text;
}

TEST(StatusTexts, TotalsRoundTripOnTheirOwnSide) {
    for (BatchTotals totals : {BatchTotals{1, 50000}, BatchTotals{2, 5000}, BatchTotals{0, 0}}) {
        auto in = ParseIncomingTotals(FormatIncomingTotals(totals));
        ASSERT_TRUE(in);
        EXPECT_EQ(in->files, totals.files);
        EXPECT_EQ(in->bytes, totals.bytes);
        auto out = ParseOutgoingTotals(FormatOutgoingTotals(totals));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->files, totals.files);
        EXPECT_EQ(out->bytes, totals.bytes);
        // The two sides differ in their wording, and the parser of one must refuse the text of the
        // other.
        EXPECT_FALSE(ParseOutgoingTotals(FormatIncomingTotals(totals)));
    }
    // One file is written in the singular and other counts in the plural; the round trips above,
    // with 1, 2 and 0 files, make the parsers take both.
    EXPECT_EQ(FormatIncomingTotals({1, 50000}), "1 InComing File, 50000 bytes");
    EXPECT_EQ(FormatOutgoingTotals({2, 300}), "2 OutGoing Files, 300 bytes");
}

}  // namespace
}  // namespace zv
