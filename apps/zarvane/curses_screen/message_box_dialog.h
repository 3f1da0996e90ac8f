// A message box as a window: a framed dialog with the text and one push
// button per answer, centred on the screen (it has no owner), run as a
// modal dialog - so the modal idle hook keeps the screen, the keyboard and
// the line going while it waits.
#pragma once

#include "platform/message_box.h"

namespace zarvane {

// The button chosen. Escape answers Cancel when the box has it, OK when
// OK is its only button, and does nothing otherwise; the end of the modal
// loop without a choice (the terminal went away) answers as Escape would,
// or with the first button.
int ShowMessageBoxDialog(const plat::MessageBoxRequest& request);

}  // namespace zarvane
