/*
 * Checks the sentences InPlainWords makes from the module's terse reports. The report gives the
 * event and its numbers; the ReportContext adds what the text lacks: the direction, the file's
 * name, its number of blocks and what became of a partial file. The same report can therefore read
 * differently on the two sides, and a text it has no words for comes back unchanged.
 */
#include "views/plain_words.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

// The module's texts as they reach its status lines (line ends gone), and
// what the plain view says of them.
TEST(PlainWordsTest, TerseReportsAreSaidInWords) {
    ReportContext in{false, "/dl/ODD.BIN", 977, ReportContext::Kept::Kept};
    ReportContext out{true, "one_mb.bin", 977, ReportContext::Kept::Unknown};
    ReportContext deleting{false, "/dl/ODD.BIN", 977, ReportContext::Kept::Deleted};
    // Nothing is known of a file here, so the sentences have to do without a name or a block
    // total.
    ReportContext none{false, "", 0, ReportContext::Kept::Unknown};
    // The context is held by reference, so the four objects above must outlive the table.
    struct Case {
        const ReportContext& context;
        const char* text;
        const char* said;
    };
    // In "(50 31)" block 31 is missing, so the file stopped at 30; in "(50 0)" none is, and 50
    // stands. A name may itself hold a number in parentheses, as "a b (1).bin" does. The number
    // after "Error" is not repeated in the sentence. "resend 40 (44)" speaks of block 40, not 44,
    // and a timeout at block 0 leaves out "after block". Code 99 is unknown and passes through as
    // it came.
    const Case cases[] = {
        {in, "ODD.BIN was incomplete! (50 0)", "ODD.BIN stopped at block 50 of 977: kept for --resume"},
        {deleting, "a b (1).bin was incomplete! (50 31)",
         "a b (1).bin stopped at block 30 of 977 (block 31 was missing): deleted (--resume keeps what came)"},
        {none, "X was incomplete! (0 0)", "X stopped before its first block"},
        {in, "Restarting file (5)", "asked the remote to send its file again: its header came damaged"},
        {in, "Restarting file (6)",
         "asked the remote to go back to a file whose header, or this side's answer to it, was lost"},
        {in, "Restarting file (99)", "Restarting file (99)"},
        {out, "Restarting file (12)", "starting one_mb.bin over, as the remote asked"},
        {in, "Error 1: Receive timeout (50)",
         "nothing came from the remote in time (after block 50): asked it to go on from there"},
        {none, "Error 3: Receive timeout (0)", "nothing came from the remote in time: asked it to go on"},
        {in, "Error 2: Bad data CRC 0  (7)", "block 7 came damaged: asked for it again"},
        {in, "Error 2: Dropped bytes -12  (7)", "block 7 came 12 bytes short (lost on the line): asked for it again"},
        {in, "Error 2: Noise burst 5  (7)", "block 7 came with 5 bytes of noise: asked for it again"},
        {out, "Error 1: ACK timeout, resend 40 (44)",
         "the remote did not answer in time: sending again from block 40"},
        {out, "Error 1: ACK timeout, resend header of file 3 (0)",
         "the remote did not answer the header of one_mb.bin: sending it again"},
        {out, "Error 4: Resending block 9 (12)", "the remote asked for block 9 again (it came damaged there)"},
        {out, "Error 4: Seek back to 9 (12)", "the remote asked to go back to block 9"},
        {in, "Crash recovery at block 7", "resuming /dl/ODD.BIN at block 7: the blocks before it are here already"},
        {out, "Crash recovery at block 7", "resuming one_mb.bin at block 7: the remote has the blocks before it"},
        {in, "Files are identical!", "/dl/ODD.BIN is here whole already: nothing to receive"},
        {in, "Out of sequence 9 (7)", "block 9 came before block 7: asked for 7 again"},
        {in, "Disk write failure! (3): No space left on device", "Disk write failure! (3): No space left on device"},
        {in, "File skipped by remote!", "File skipped by remote!"},
    };
    for (const Case& c : cases) EXPECT_EQ(InPlainWords(c.text, c.context), c.said) << c.text;
}

}  // namespace
}  // namespace zarvane
