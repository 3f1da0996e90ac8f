/*
 * Turns one report of the module into a sentence by trying the known shapes one after the other.
 * InPlainWords takes a file cut short first, then the shapes it tries for both directions, and
 * last hands an "Error N" line to SendError or, with its parts cut out, to ReceiveError, as the
 * context says which side reported. The helpers answer an empty string for what they do not know,
 * and the report then comes back unchanged, so an unknown shape is shown raw rather than lost.
 * Nothing is kept between calls.
 */
#include "views/plain_words.h"

#include <cstdio>

namespace zarvane {

namespace {

// `text` is exactly `format` with two unsigned numbers, nothing after.
bool Reads(const std::string& text, const char* format, unsigned& a, unsigned& b, int wanted) {
    int end = 0;
    a = b = 0;
    // The scan's result counts the numbers but not %n, and %n is reached only when the literal
    // text before it matched too: `end` left at 0 means the tail differed. A format with one
    // number needs its own call, since its %n writes to the argument right after that number.
    int got = wanted == 1 ? std::sscanf(text.c_str(), format, &a, &end) : std::sscanf(text.c_str(), format, &a, &b, &end);
    return got == wanted && end > 0 && static_cast<size_t>(end) == text.size();
}

std::string Num(unsigned n) { return std::to_string(n); }

// "ODD.BIN", or "its file" before any was announced.
std::string FileOr(const ReportContext& c, const char* otherwise) { return c.file.empty() ? otherwise : c.file; }

// Why the receiving side asked the remote to start its file over.
std::string RestartReason(unsigned reason) {
    // An unlisted reason gives an empty string, which makes the caller fall back to the module's
    // own text.
    switch (reason) {
        case 1:
        case 2:
        case 3: return "asked the remote to start its file over: it answered for a file this side has not sent yet";
        case 4: return "asked the remote to start its file over: it compared blocks of a file whose header never came";
        case 5: return "asked the remote to send its file again: its header came damaged";
        case 6: return "asked the remote to go back to a file whose header, or this side's answer to it, was lost";
        case 7: return "asked the remote to start its file over: blocks came for a file whose header was lost";
        case 8: return "asked the remote to send its file again: its real name was lost";
        default: return {};
    }
}

// "Error N: WHAT (BLOCK)" of the receiving side.
std::string ReceiveError(const std::string& what, unsigned block) {
    std::string at = block != 0 ? "block " + Num(block) : "a block";
    int bytes = 0;
    int end = 0;
    if (what == "Receive timeout") {
        if (block == 0) return "nothing came from the remote in time: asked it to go on";
        return "nothing came from the remote in time (after block " + Num(block) + "): asked it to go on from there";
    }
    if (std::sscanf(what.c_str(), "Bad data CRC %d %n", &bytes, &end) == 1)
        return at + " came damaged: asked for it again";
    // The figure is shown with its sign turned: "Dropped bytes -12" reads as 12 bytes short.
    if (std::sscanf(what.c_str(), "Dropped bytes %d %n", &bytes, &end) == 1)
        return at + " came " + std::to_string(-bytes) + " bytes short (lost on the line): asked for it again";
    if (std::sscanf(what.c_str(), "Noise burst %d %n", &bytes, &end) == 1)
        return at + " came with " + std::to_string(bytes) + " bytes of noise: asked for it again";
    return {};
}

// "Error N: WHAT VALUE (LAST SENT)" of the sending side.
std::string SendError(const std::string& text, const ReportContext& c) {
    unsigned number = 0;
    unsigned value = 0;
    unsigned last = 0;
    int end = 0;
    auto whole = [&](int got, int wanted) { return got == wanted && static_cast<size_t>(end) == text.size(); };
    // "header" is no number, so the scan for a plain resend stops at that word and the two timeout
    // shapes cannot be taken for each other.
    if (whole(std::sscanf(text.c_str(), "Error %u: ACK timeout, resend header of file %u (%u)%n", &number, &value,
                          &last, &end), 3))
        return "the remote did not answer the header of " + FileOr(c, "the file") + ": sending it again";
    if (whole(std::sscanf(text.c_str(), "Error %u: ACK timeout, resend %u (%u)%n", &number, &value, &last, &end), 3))
        return "the remote did not answer in time: sending again from block " + Num(value);
    if (whole(std::sscanf(text.c_str(), "Error %u: Resending block %u (%u)%n", &number, &value, &last, &end), 3))
        return "the remote asked for block " + Num(value) + " again (it came damaged there)";
    if (whole(std::sscanf(text.c_str(), "Error %u: Seek back to %u (%u)%n", &number, &value, &last, &end), 3))
        return "the remote asked to go back to block " + Num(value);
    if (whole(std::sscanf(text.c_str(), "Error %u: Seek forward to %u (%u)%n", &number, &value, &last, &end), 3))
        return "the remote has the blocks before " + Num(value) + ": going on from there";
    return {};
}

}  // namespace

std::string InPlainWords(const std::string& text, const ReportContext& c) {
    unsigned a = 0;
    unsigned b = 0;
    // "NAME was incomplete! (BLOCK FIRST-MISSING)": the name may hold
    // anything, the figures are at the end.
    const std::string incomplete = " was incomplete! (";
    // The last match counts, so a name that holds the phrase itself stays whole; the - 1 below
    // steps back onto the bracket the format begins with.
    size_t cut = text.rfind(incomplete);
    if (cut != std::string::npos && Reads(text.substr(cut + incomplete.size() - 1), "(%u %u)%n", a, b, 2)) {
        // The blocks before the first missing one are whole. With "A.BIN was incomplete! (50 48)"
        // and 100 blocks, a is 50, b is 48 and `whole` is 47: "A.BIN stopped at block 47 of 100
        // (block 48 was missing)". With b at 0, a itself counts; with b past a, as in (50 51),
        // there is no gap to mention.
        unsigned whole = b != 0 ? b - 1 : a;
        std::string said = text.substr(0, cut) + " stopped ";
        if (whole == 0) said += "before its first block";
        else said += "at block " + Num(whole) + (c.blocks != 0 ? " of " + Num(c.blocks) : "");
        if (b != 0 && b <= a) said += " (block " + Num(b) + " was missing)";
        if (c.kept == ReportContext::Kept::Kept) said += ": kept for --resume";
        else if (c.kept == ReportContext::Kept::Deleted) said += ": deleted (--resume keeps what came)";
        return said;
    }
    if (Reads(text, "Restarting file (%u)%n", a, b, 1)) {
        // The number is read as a reason only on the receiving side, where this side did the
        // asking.
        if (c.sending) return "starting " + FileOr(c, "the file") + " over, as the remote asked";
        std::string said = RestartReason(a);
        return said.empty() ? text : said;
    }
    if (Reads(text, "Crash recovery at block %u%n", a, b, 1)) {
        if (c.sending) return "resuming " + FileOr(c, "the file") + " at block " + Num(a) + ": the remote has the blocks before it";
        return "resuming " + FileOr(c, "the file") + " at block " + Num(a) + ": the blocks before it are here already";
    }
    if (text == "Files are identical!") return FileOr(c, "the file") + " is here whole already: nothing to receive";
    if (Reads(text, "Out of sequence %u (%u)%n", a, b, 2))
        return "block " + Num(a) + " came before block " + Num(b) + ": asked for " + Num(b) + " again";
    if (Reads(text, "Read failure at %u%n", a, b, 1))
        return "could not read block " + Num(a) + " of " + FileOr(c, "the file") + " here";
    if (c.sending) {
        std::string said = SendError(text, c);
        if (!said.empty()) return said;
    } else {
        unsigned number = 0;
        int start = 0;
        size_t open = text.rfind(" (");
        // Cuts the line at both ends: "Error 3: Bad data CRC 12 (48)" gives "Bad data CRC 12"
        // between `start` and the last " (", and 48 as the block, which becomes "block 48 came
        // damaged: asked for it again".
        if (std::sscanf(text.c_str(), "Error %u: %n", &number, &start) == 1 && start > 0 && open != std::string::npos &&
            Reads(text.substr(open), " (%u)%n", a, b, 1)) {
            std::string said = ReceiveError(text.substr(static_cast<size_t>(start), open - static_cast<size_t>(start)), a);
            if (!said.empty()) return said;
        }
    }
    return text;
}

}  // namespace zarvane
