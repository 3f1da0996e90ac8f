// The settings dialog the host shows from the module's template: fill it,
// handle its About button, read it back and save.
#pragma once

#include "platform/message.h"

namespace zv {

struct Module;

void InitDlgItems(Module& m, plat::HWND dialog);
// 0 always; the About button opens the About box.
int SetWmCommand(Module& m, plat::HWND dialog, int control);
// Reads the controls into the settings and saves them; 1.
int GetDlgItems(Module& m, plat::HWND dialog);

}  // namespace zv
