// Every text the module sets on the status window's file, progress and
// message lines, in the order it set them. Reading a line's text now and
// then tells only where it stands: a file that came and went between two
// looks, or a report of the last file's end taken after the next file was
// announced, would be lost or put on the wrong file. Replayed in order,
// each text belongs to the file announced before it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/window.h"

namespace zarvane {

struct StatusText {
    int control = 0;     // its control id in the status window
    std::string text;    // as set, or as it read when the watch began
};

// Starts watching `control` (a child of a status window) unless it is
// watched already; the text it holds now is the first one recorded. The
// watch ends with the control; what it recorded stays to be taken.
void WatchStatusText(plat::HWND control);

// The texts set on the controls of `window` since the last call, oldest
// first. Progress figures set one after the other on one control are kept
// as the last of them. Reports past a screenful since the last call (the
// noise of a damaged line) are dropped and added to `dropped`.
std::vector<StatusText> TakeStatusTexts(plat::HWND window, size_t& dropped);

// Forgets what was recorded for `window` and not taken: a window handle
// seen for the first time may be that of a window gone before it.
void ForgetStatusTexts(plat::HWND window);

// A file's progress ("Block …", "Verify …", or the dot of a quiet line),
// which says where a file stands rather than what happened to it.
bool IsProgressText(const std::string& text);

}  // namespace zarvane
