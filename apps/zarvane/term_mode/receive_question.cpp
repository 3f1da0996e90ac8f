/*
 * Lays out the question asked before a remote's files are taken, reads a key as its answer and
 * bounds the wait for one. The asker wraps the text once, then loops between WaitMs and
 * AnswerToReceive. An Open answer goes round again under the same deadline, so stray keys buy no
 * extra time.
 */
#include "term_mode/receive_question.h"

#include <vector>

#include "platform/utf8.h"

namespace zarvane {

ReceiveAnswer AnswerToReceive(uint8_t key) {
    switch (key) {
        case 'y':
        case 'Y': return ReceiveAnswer::Accept;
        case 'n':
        case 'N':
        case 'q':
        case 'Q':
        case 0x1B:  // Escape
        case 0x03:  // Ctrl-C
            return ReceiveAnswer::Refuse;
        default: return ReceiveAnswer::Open;
    }
}

std::string WrapAtWords(const std::string& text, int columns) {
    columns = std::max(columns, 1);
    std::vector<std::u32string> lines(1);
    // Width is counted in code points, so a cut never falls inside a UTF-8 sequence.
    std::u32string codes = plat::DecodeUtf8(text);
    size_t at = 0;
    while (at < codes.size()) {
        const size_t blank = codes.find(U' ', at);
        std::u32string word = codes.substr(at, blank == std::u32string::npos ? std::u32string::npos : blank - at);
        at = blank == std::u32string::npos ? codes.size() : blank + 1;
        std::u32string& line = lines.back();
        const size_t room = static_cast<size_t>(columns) - std::min(line.size(), static_cast<size_t>(columns));
        if (!line.empty() && word.size() + 1 <= room) {
            line += U' ';
            line += word;
            continue;
        }
        if (line.empty() && word.size() <= static_cast<size_t>(columns)) {
            line = word;
            continue;
        }
        if (!line.empty()) lines.emplace_back();
        while (word.size() > static_cast<size_t>(columns)) {
            size_t cut = word.rfind(U'/', static_cast<size_t>(columns - 1));
            // The '/' stays at the end of its line: at 10 columns "/home/user/files" becomes
            // "/home/" and "user/files". A '/' in first place is no use as a break and counts as
            // none.
            cut = cut == std::u32string::npos || cut == 0 ? static_cast<size_t>(columns) : cut + 1;
            lines.back() = word.substr(0, cut);
            lines.emplace_back();
            word.erase(0, cut);
        }
        lines.back() = word;
    }
    std::string wrapped;
    for (size_t i = 0; i < lines.size(); ++i) wrapped += (i > 0 ? "\r\n" : "") + plat::EncodeUtf8(lines[i]);
    return wrapped;
}

int ReceiveQuestionTimer::WaitMs(Clock::time_point now, int longest) const {
    if (Expired(now)) return 0;
    // Rounded up: 0.4 ms left gives 1, where rounding down would give 0 and make the caller spin
    // until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    return left < longest ? static_cast<int>(left) : longest;
}

}  // namespace zarvane
