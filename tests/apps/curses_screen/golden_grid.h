// Windows compared with reviewed grids of characters, and checked for what
// a reviewer of such a grid may overlook.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"
#include "window_compositor.h"

namespace zarvane {

// The frame against golden/<name>.txt, row by row, with the rows that
// differ in the failure. An underlined character (a mnemonic letter) is
// followed by U+0332 COMBINING LOW LINE, so it shows underlined there too. With ZV_UPDATE_GOLDEN=1 the file is written
// instead: review it by eye before committing it.
void ExpectGolden(const std::string& name, const TerminalFrame& frame);

// Every control of the dialog: inside the dialog, over no other control,
// inside a group box it meets and off its border, and, unless its id is
// in `dynamicIds` (lines filled while a transfer runs, which may be
// shortened), as wide as its text needs.
void CheckDialog(plat::HWND dialog, const std::vector<int>& dynamicIds = {});

}  // namespace zarvane
