/*
 * Erases the block of live lines and draws it again from the stored texts on each change, drawn_
 * telling Erase how many lines Draw left.
 */
#include "transfer_loop/live_lines.h"

namespace zarvane {

void LiveLines::Print(const std::string& text) {
    // Without inPlace_ nothing is stored in live_, so Erase and Draw do nothing.
    Erase();
    std::fprintf(out_, "%s\n", text.c_str());
    Draw();
    std::fflush(out_);
}

void LiveLines::Set(size_t slot, const std::string& text) {
    if (!inPlace_) {
        std::fprintf(out_, "%s\n", text.c_str());
        return;
    }
    if (live_.size() <= slot) live_.resize(slot + 1);
    if (live_[slot] == text) return;
    live_[slot] = text;
    Erase();
    Draw();
    std::fflush(out_);
}

void LiveLines::Leave() {
    if (drawn_ != 0) std::fputc('\n', out_);
    drawn_ = 0;
    live_.clear();
    std::fflush(out_);
}

// Back to the start of the first live line, clearing each on the way up.
void LiveLines::Erase() {
    if (drawn_ == 0) return;
    std::fputs("\r\x1b[K", out_);
    // Three drawn lines take two moves up from the third.
    for (size_t i = 1; i < drawn_; ++i) std::fputs("\x1b[A\x1b[K", out_);
    drawn_ = 0;
}

void LiveLines::Draw() {
    for (const std::string& line : live_) {
        if (line.empty()) continue;
        // No newline follows the last line, since Erase starts on it.
        if (drawn_ != 0) std::fputc('\n', out_);
        std::fputs(line.c_str(), out_);
        ++drawn_;
    }
}

}  // namespace zarvane
