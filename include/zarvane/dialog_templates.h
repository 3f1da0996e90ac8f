// The module's dialog templates: the status window, the chat window, the
// settings dialog the host shows, and the About box.
#pragma once

#include "platform/dialog.h"

namespace zv {

inline constexpr int kStatusDialogId = 20012;
inline constexpr int kChatDialogId = 20014;
inline constexpr int kSettingsDialogId = 14600;
inline constexpr int kAboutDialogId = 14670;

const plat::DialogTemplate& StatusDialogTemplate();
const plat::DialogTemplate& ChatDialogTemplate();
const plat::DialogTemplate& SettingsDialogTemplate();
const plat::DialogTemplate& AboutDialogTemplate();

}  // namespace zv
