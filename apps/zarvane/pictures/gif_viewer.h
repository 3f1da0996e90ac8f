// The host's viewer for GIF pictures that arrive during a transfer. The
// module hands it the bytes of an incoming GIF file one at a time while
// they arrive; the viewer follows the GIF block structure (without decoding
// pixels) to see where the picture ends, then keeps the picture as a file
// of its own beside the download and, when the user gave a viewer command,
// opens it with that.
//
// Saved pictures: the received name reduced to its base name, with control
// characters made '_' and leading dots dropped (it comes from the remote),
// its extension replaced by ".view.gif": PIC.GIF gives PIC.view.gif. An
// existing file is never overwritten; PIC-1.view.gif, PIC-2.view.gif, ...
// are tried instead.
//
// The viewer command is the user's own: it is split at spaces and tabs into
// the program and its arguments (no quoting, no shell), and the saved
// file's path is added as one more argument. It runs in a session of its
// own, with stdin from /dev/null, stdout sent to stderr (stdout may be the
// line) and no other descriptors inherited; the transfer does not wait for
// it. A remote may send picture after picture: one viewer runs at a time
// in the process (a picture completed while it is open is saved, not
// opened), and one transfer opens at most `maxOpened`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zarvane {

struct GifViewerOptions {
    std::string command;                          // --viewer CMD; empty: only save
    size_t maxBytes = 16 * 1024 * 1024;           // larger pictures are refused
    std::function<void(const std::string&)> report;   // one line per picture saved or refused
    int maxOpened = 3;                            // viewers one GifViewer starts
};

class GifViewer {
public:
    explicit GifViewer(GifViewerOptions options) : options_(std::move(options)) {}

    // Begins a picture named `name` (from the remote) that will be saved in
    // `directory`. A picture still in progress is dropped.
    void Start(std::string name, std::string directory);
    // The next byte of the picture. True: taken, go on. False: refused (not
    // a GIF, malformed, too large) or no picture in progress. The byte that
    // completes the picture is taken, and the viewer becomes inactive.
    bool Byte(uint8_t byte);
    // The transfer ended before the picture did: drops it, saves nothing.
    void Abandon();

    bool active() const { return active_; }
    // Whether the viewer program last started (by any GifViewer of this
    // process) is still open.
    static bool ViewerOpen();
    // Where the last completed picture was saved; empty if none was.
    const std::string& savedPath() const { return savedPath_; }

    // For a window that shows the picture while it arrives: the bytes of
    // the picture in progress, or of the last one completed (kept until the
    // next Start); empty once a picture was refused or abandoned.
    const std::vector<uint8_t>& picture() const { return picture_; }
    // The current picture's name as the remote gave it.
    const std::string& name() const { return name_; }
    // Counts the pictures started, so a watcher notices the next one.
    unsigned pictureNumber() const { return pictureNumber_; }

private:
    // Where the parser is in the GIF stream; each stage takes a known
    // number of bytes.
    enum class Stage : uint8_t {
        Signature, ScreenDescriptor, GlobalColourTable, BlockIntroducer, ExtensionLabel,
        ImageDescriptor, LocalColourTable, LzwCodeSize, SubBlockSize, SubBlockData, Complete,
    };

    bool Parse(uint8_t byte);
    void Expect(Stage stage, size_t bytes);
    void ExpectColourTable(uint8_t flags, Stage table, Stage after);
    void Finish();
    void Refuse(const std::string& why);
    void Report(const std::string& line) const;

    GifViewerOptions options_;
    bool active_ = false;
    std::string name_;                 // as the remote gave it
    std::string directory_;
    std::vector<uint8_t> picture_;     // every byte taken so far
    Stage stage_ = Stage::Signature;
    size_t remaining_ = 0;             // bytes still to come in this stage
    unsigned width_ = 0;               // logical screen, pixels
    unsigned height_ = 0;
    std::string savedPath_;
    int opened_ = 0;                   // viewers started for this transfer
    unsigned pictureNumber_ = 0;
};

}  // namespace zarvane
