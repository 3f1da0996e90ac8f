// Texts longer than their place on the cell grid: what gives way, and that
// no word is cut without a mark.

#include "cell_text.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CellText, ALineTooLongKeepsWhatMatters) {
    struct Case {
        const char* text;
        int columns;
        const char* shown;
    };
    const Case cases[] = {
        {"report.txt (59 blocks, 60000 bytes)", 48, "report.txt (59 blocks, 60000 bytes)"},
        // A file line keeps its block count and size; the name's middle goes.
        {"photo_album_2024_summer_holiday_at_the_seaside.jpg (1954 blocks, 2000000 bytes)", 48,
         "photo_alb\u2026aside.jpg (1954 blocks, 2000000 bytes)"},
        // A path gives up whole directories first, then the name's middle.
        {"/home/someone/Downloads/incoming/PICTURES.ZIP (49 blocks, 50000 bytes)", 48,
         "/home/\u2026/PICTURES.ZIP (49 blocks, 50000 bytes)"},
        {"/home/someone/Downloads/incoming/pictures_from_the_summer_holiday.zip (49 blocks, 50000 bytes)", 48,
         "\u2026/pictures_f\u2026oliday.zip (49 blocks, 50000 bytes)"},
        // A wait keeps its time; the words before it end at a word.
        {"Waiting for handshake with remote (giving up in 115 s). ", 44,
         "Waiting for handshake\u2026 (giving up in 115 s)."},
        // A duration takes its short units before anything is cut.
        {" 02:24 minutes remaining", 22, " 02:24 min remaining"},
        {" 59 seconds remaining", 20, " 59 s remaining"},
        {"minutesque", 5, "mi\u2026ue"},
        // Words where they keep half the room, else the middle of the text.
        {"Not allowed to overwrite an existing file", 30, "Not allowed to overwrite an\u2026"},
        {"a verylongwordthatgoesonandon", 12, "a very\u2026andon"},
        {"anything", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenMiddle(c.text, c.columns), c.shown) << c.text << " in " << c.columns;
    }
}

TEST(CellText, ATitleTooLongDropsWhatFollowsItsName) {
    const char* title = "DLP Zarvane 1.15\u00dfB4 (Mar 12 1995) - full-duplex file transfer with crash recovery";
    EXPECT_EQ(ShortenEnd(title, 74), "DLP Zarvane 1.15\u00dfB4 (Mar 12 1995)");
    EXPECT_EQ(ShortenEnd(title, 30), "DLP Zarvane 1.15\u00dfB4 (Mar 12\u2026");
    EXPECT_EQ(ShortenEnd("2 InComing Files, 50000 bytes", 20), "2 InComing Files,\u2026");
    EXPECT_EQ(ShortenEnd("Acknowledgements", 8), "Acknowl\u2026");
}

}  // namespace
}  // namespace plat
