/*
 * Turns the bytes of an arriving GIF into character cells on a terminal frame, in two steps that
 * each keep their result. Wanted runs Follow, which decodes the picture again from its start once
 * more bytes are there and a pause has passed. Draw starts no decoding: it lays out the last
 * decoded pixels, so new bytes show only after another call of Wanted. The counter decodings_
 * tells Draw that its kept symbols are out of date.
 */
#include "pictures/picture_window.h"

#include <algorithm>

#include "platform/utf8.h"
#include "shown_text.h"

namespace zarvane {

namespace {

constexpr auto kLeastInterval = std::chrono::milliseconds(250);
constexpr int kTimeShare = 10;   // decoding takes at most one part in this many

void Put(TerminalFrame& frame, int x, int y, const plat::Cell& cell) {
    // Clipping each cell here lets callers pass positions partly off the frame; an x past the
    // width would otherwise land in the next row.
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
    frame.cells[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)] = cell;
}

// One line of text at (`x`, `y`), cut at `columns`.
void PutText(TerminalFrame& frame, int x, int y, int columns, const std::string& text) {
    const std::u32string shown = plat::DecodeUtf8(text);
    for (int i = 0; i < columns && i < static_cast<int>(shown.size()); ++i) {
        Put(frame, x + i, y, plat::Cell{shown[static_cast<size_t>(i)], kTerminalDefaultColour, kTerminalDefaultColour});
    }
}

}  // namespace

bool PictureWindow::Wanted() {
    Follow(Clock::now());
    return showing();
}

void PictureWindow::Follow(Clock::time_point now) {
    if (viewer_.pictureNumber() != pictureNumber_) {
        pictureNumber_ = viewer_.pictureNumber();
        name_ = viewer_.name();
        decodedBytes_ = 0;
        decoded_ = DecodedGif{};
        // Nothing is decoded yet, but the count must change or Draw would keep the previous
        // picture's symbols.
        ++decodings_;
        nextDecoding_ = {};
    }
    // A picture refused part-way leaves no bytes: what was shown stays.
    const std::vector<uint8_t>& bytes = viewer_.picture();
    // Bytes that come during the pause are not lost: decodedBytes_ stays behind, so a later call
    // decodes them.
    if (bytes.size() <= decodedBytes_ || now < nextDecoding_) return;
    const Clock::time_point started = Clock::now();
    decoded_ = DecodeGifPrefix(bytes.data(), bytes.size(), limits_);
    const auto spent = Clock::now() - started;
    // A decoding of 40 ms puts the next at least 400 ms after `now`; one of 10 ms gets the 250 ms
    // minimum.
    nextDecoding_ = now + std::max<Clock::duration>(kLeastInterval, spent * kTimeShare);
    decodedBytes_ = bytes.size();
    ++decodings_;
}

std::string PictureWindow::Caption() const {
    std::string caption = ShownText(name_) + " " + std::to_string(decoded_.width) + " x " +
                          std::to_string(decoded_.height);
    if (!decoded_.complete) caption += ", " + std::to_string(decoded_.rowsDecoded) + " rows arrived";
    return caption;
}

void PictureWindow::Draw(TerminalFrame& frame, int x, int y, int columns, int rows, int colours) {
    PutText(frame, x, y, columns, Caption());
    // The caption takes the first row and the prompt the last: 24 rows leave 22 with the prompt,
    // 23 without.
    const int pictureRows = rows - 1 - (askForKey_ ? 1 : 0);
    if (askForKey_) PutText(frame, x, y + rows - 1, columns, "Press a key to close");
    if (drawnDecoding_ != decodings_ || drawnColumns_ != columns || drawnRows_ != pictureRows ||
        drawnColours_ != colours) {
        symbols_ = DrawSymbols(decoded_.rgba.data(), decoded_.width, decoded_.height, columns, pictureRows, colours);
        drawnDecoding_ = decodings_;
        drawnColumns_ = columns;
        drawnRows_ = pictureRows;
        drawnColours_ = colours;
    }
    for (int row = 0; row < symbols_.rows; ++row) {
        for (int column = 0; column < symbols_.columns; ++column) {
            Put(frame, x + column, y + 1 + row,
                symbols_.cells[static_cast<size_t>(row) * static_cast<size_t>(symbols_.columns) + static_cast<size_t>(column)]);
        }
    }
}

}  // namespace zarvane
