#include "views/live_lines.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zarvane {

namespace {

// Cells a UTF-8 text takes, one a character.
size_t Cells(const std::string& text) {
    size_t cells = 0;
    for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
    return cells;
}

// The first `cells` characters of `text`.
std::string FirstCells(const std::string& text, size_t cells) {
    size_t at = 0;
    for (size_t taken = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (taken++ == cells) break;
    }
    return text.substr(0, at);
}

}  // namespace

std::string FitToWidth(const std::string& text, int columns) {
    if (columns <= 1) return text;
    const auto room = static_cast<size_t>(columns - 1);
    if (Cells(text) <= room) return text;
    std::string squeezed;
    for (char c : text) {
        if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
        squeezed.push_back(c);
    }
    if (Cells(squeezed) <= room) return squeezed;
    return FirstCells(squeezed, room);
}

int LiveLines::Columns() const {
    if (fixedColumns_ != 0) return fixedColumns_;
    winsize size{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void LiveLines::Print(const std::string& text) {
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
    if (live_[slot] == text && drawnColumns_ == Columns()) return;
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
    if (drawnColumns_ != Columns()) {
        // Resized since they were drawn: how many rows they take now is the
        // terminal's own business (some rewrap, some cut). Going up by a
        // guess could clear lines printed for good; they stay as they were,
        // and the live lines start again below them.
        std::fputc('\n', out_);
        drawn_ = 0;
        return;
    }
    std::fputs("\r\x1b[K", out_);
    for (size_t i = 1; i < drawn_; ++i) std::fputs("\x1b[A\x1b[K", out_);
    drawn_ = 0;
}

void LiveLines::Draw() {
    if (!inPlace_) return;
    drawnColumns_ = Columns();
    for (const std::string& line : live_) {
        if (line.empty()) continue;
        if (drawn_ != 0) std::fputc('\n', out_);
        std::fputs(FitToWidth(line, drawnColumns_).c_str(), out_);
        ++drawn_;
    }
}

}  // namespace zarvane
