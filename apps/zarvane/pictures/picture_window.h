// The incoming GIF picture on the terminal, beside the module's windows,
// growing as its rows arrive: the bytes the GIF viewer has taken so far are
// decoded again from their start now and then, and drawn in block symbols
// under a line naming the picture.
//
// Decoding the whole prefix again keeps no decoder state between slices of
// the transfer, so it costs time that grows with the picture: it runs at
// most four times a second, and never more often than leaves nine tenths
// of the time to the transfer.
#pragma once

#include <chrono>
#include <string>

#include "side_panel.h"
#include "symbol_picture.h"
#include "pictures/gif_decode.h"
#include "pictures/gif_viewer.h"

namespace zarvane {

class PictureWindow : public SidePanel {
public:
    using Clock = std::chrono::steady_clock;
    explicit PictureWindow(const GifViewer& viewer, GifDecodeLimits limits = {}) : viewer_(viewer), limits_(limits) {}

    bool Wanted() override;
    void Draw(TerminalFrame& frame, int x, int y, int columns, int rows, int colours) override;
    void NoRoom() override { noRoom_ = true; }

    // The transfer is over: the line under the picture asks for a key.
    void AskForKey() { askForKey_ = true; }
    // Whether a picture has been shown (or would have been, given room).
    bool showing() const { return decoded_.width != 0; }
    // Whether the terminal had no room for it at some time.
    bool hadNoRoom() const { return noRoom_; }
    const std::string& name() const { return name_; }

    // Decodes the bytes taken so far if they grew and it is time; `now` for tests.
    void Follow(Clock::time_point now);

private:
    std::string Caption() const;

    const GifViewer& viewer_;
    GifDecodeLimits limits_;
    unsigned pictureNumber_ = 0;       // the viewer's picture followed
    std::string name_;
    size_t decodedBytes_ = 0;          // of the picture, at the last decoding
    DecodedGif decoded_;
    unsigned decodings_ = 0;           // counts them, so a drawing knows it is stale
    Clock::time_point nextDecoding_{};
    SymbolPicture symbols_;
    unsigned drawnDecoding_ = 0;       // what `symbols_` shows
    int drawnColumns_ = -1;
    int drawnRows_ = -1;
    int drawnColours_ = -1;
    bool askForKey_ = false;
    bool noRoom_ = false;
};

}  // namespace zarvane
