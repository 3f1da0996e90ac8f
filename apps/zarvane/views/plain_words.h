// The module's reports about a file, said in words for the plain view. The
// module's own texts are terse ("Restarting file (6)", "Error 1: Receive
// timeout (50)") and stay exactly so in the error log, where they are
// looked up; the person watching the transfer is told what happened.
#pragma once

#include <cstdint>
#include <string>

namespace zarvane {

// What the view knows of the direction that reported.
struct ReportContext {
    bool sending = false;     // the outgoing side reported
    std::string file;         // the file it announced last (empty: none yet)
    unsigned blocks = 0;      // that file's blocks
    // Whether a file cut short is kept (for --resume) or deleted; unknown
    // before the two sides agreed on their settings.
    enum class Kept { Unknown, Kept, Deleted } kept = Kept::Unknown;
};

// `text` in words, or `text` itself where it reads well as it is.
std::string InPlainWords(const std::string& text, const ReportContext& context);

}  // namespace zarvane
