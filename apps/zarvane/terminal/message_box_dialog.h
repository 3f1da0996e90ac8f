// A message box as a window: a framed dialog with the text and one push
// button per answer, centred on the screen (it has no owner), run as a
// modal dialog - so the modal idle hook keeps the screen, the keyboard and
// the line going while it waits.
#pragma once

#include "platform/message_box.h"

namespace zarvane {

// The button chosen. Escape, or the end of the modal loop without a
// choice, answers Cancel when the box has it, OK for a box with only OK,
// and the first button otherwise.
int ShowMessageBoxDialog(const plat::MessageBoxRequest& request);

}  // namespace zarvane
