// The status window that shows a transfer while it runs.
//
// Until the dialog templates exist, the window is a bare parent with one
// child per control id of the status dialog, so every line the module
// writes is held and can be read back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace zv {

struct Module;

struct StatusWindowRecord {
    plat::HWND window = nullptr;   // null while no status window exists
};

void CreateStatusWindow(Module& m);
void DestroyStatusWindow(Module& m);
bool HasStatusWindow(const Module& m);
// Sets the control's text, converted already, with its redraw bracketed so
// the renderer never draws a half-changed line.
void SetStatusControlText(Module& m, int16_t control, const std::string& ansiText);
// Caption of the outgoing box: file count and total size.
void ShowOutgoingTotals(Module& m);

}  // namespace zv
