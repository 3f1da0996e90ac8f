// The status window that shows a transfer while it runs: the settings in
// force, a box per direction with file, progress and message lines and a
// bar, the batch line with its bar, and the Cancel and Chat buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace zv {

struct Module;

// When a progress figure was last drawn (TickClock ticks); none yet.
struct PaintTime {
    bool painted = false;
    int32_t tick = 0;
};

struct StatusWindowRecord {
    plat::HWND window = nullptr;   // null while no status window exists
    int32_t GifFedBytes = 0;       // bytes of the incoming file handed to the host's viewer
    PaintTime rxFilePainted;       // the incoming file's bar
    PaintTime txFilePainted;       // the outgoing file's bar
    PaintTime batchPainted;        // the batch line and its bar
    PaintTime txBlockPainted;      // the outgoing block line
    PaintTime rxBlockPainted;      // the incoming block line
};

void CreateStatusWindow(Module& m);
// The window procedure of the status dialog.
intptr_t StatusDlgProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
// The module a window of it belongs to (its own or an ancestor's pointer).
Module* ModuleOfWindow(plat::HWND window);
void DestroyStatusWindow(Module& m);
bool HasStatusWindow(const Module& m);
// Sets the control's text, converted already, with its redraw bracketed so
// the renderer never draws a half-changed line.
void SetStatusControlText(Module& m, int16_t control, const std::string& ansiText);
// Caption of the outgoing box: file count and total size.
void ShowOutgoingTotals(Module& m);
// Shows and logs the file a direction starts ("Transmitting", "Receiving")
// under `name` as it is: a path on this side names the file as it is on
// disk, in its own case.
void AnnounceFile(Module& m, const char* verb, std::string_view name, uint16_t blocks, int32_t size);
// Caption of the incoming box: the remote's announced batch.
void ShowIncomingTotals(Module& m);
// The batch line, bar and time remaining.
void ShowBatchProgress(Module& m);
// Hands the host's image viewer the data of an incoming GIF as it arrives.
void GifPreviewFeed(Module& m, const std::string& path, int32_t offset, uint16_t count, const uint8_t* data);
// The progress bar of the speaking direction; a rate of 0 means unknown.
void ShowFileProgress(Module& m, int32_t done, int32_t total, uint16_t rate);
// Whether a figure last drawn at `last` is drawn again now: always the
// first and last time, else at most every few ticks. Records the drawing.
bool TimeToPaint(PaintTime& last, bool firstOrLast);
// Sets a bar (the incoming, outgoing or batch bar) to done of total (scaled
// to at most 200) and the line beside it to the time left; an empty bar without time when nothing
// is left or no rate is known.
void SetProgressBar(Module& m, int16_t bar, int32_t done, int32_t total, uint16_t seconds, const char* suffix);

}  // namespace zv
