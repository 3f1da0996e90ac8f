/*
 * Holds the fixed layouts of four dialogs as constant tables and hands them out by reference. Each
 * dialog is an array of control rows, giving window class, text, id, position, size and style, and
 * a template that adds the window's own style, place, caption and font to that array. Rows with id
 * -1 are plain labels and frames that no code needs to find, while the other ids are how running
 * code reaches a control to fill or read it. Changing a row therefore means checking both the
 * geometry around it and the code that uses its id.
 */
#include "zarvane/dialog_templates.h"

#include "platform/controls.h"
#include "zarvane/controls.h"
#include "zarvane/version.h"

namespace zv {

namespace {

using plat::ControlTemplate;
using plat::DialogTemplate;
namespace status = status_control;

// SS_NOPREFIX makes an ampersand in the text appear as it is. Without it a file name such as "a&b"
// would lose the sign and show an underlined b.
constexpr uint32_t kStatic = plat::SS_LEFT | plat::SS_NOPREFIX;
// For labels that stand left of their value. In the status window they end at 13 + 55 = 68 and the
// values start at 70, so the pairs line up on that gap.
constexpr uint32_t kRightText = plat::SS_RIGHT | plat::SS_NOPREFIX;
constexpr uint32_t kGroupBox = plat::BS_GROUPBOX;
constexpr uint32_t kPush = plat::BS_PUSHBUTTON | plat::WS_TABSTOP;
// Has no WS_TABSTOP of its own. The first button of each radio group adds it together with
// WS_GROUP, so Tab enters the group once and the arrow keys move inside it.
constexpr uint32_t kRadio = plat::BS_AUTORADIOBUTTON;
constexpr uint32_t kCheck = plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP;
constexpr uint32_t kBar = plat::WS_BORDER;
// ES_WANTRETURN lets Enter start a new line in the box instead of pressing the dialog's default
// button.
constexpr uint32_t kChatEdit = plat::ES_MULTILINE | plat::ES_AUTOVSCROLL | plat::ES_WANTRETURN | plat::ES_OEMCONVERT |
                               plat::WS_BORDER | plat::WS_VSCROLL;
// ES_AUTOHSCROLL lets the text run on past the visible width. Without it typing would stop at the
// edge of the box, too early for a long path.
constexpr uint32_t kLineEdit = plat::ES_AUTOHSCROLL | plat::WS_BORDER | plat::WS_TABSTOP;
constexpr uint32_t kPopup = plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION | plat::WS_SYSMENU;

// Status window: settings in force, one box per direction, the batch line.
const ControlTemplate kStatusControls[] = {
    {"Button", "", -1, 7, 3, 304, 32, kGroupBox},
    {"Static", "", status::kGeneralLine, 12, 23, 295, 8, kStatic},
    {"Button", "Settings", -1, 7, 38, 98, 94, kGroupBox},
    {"Static", "Remote Version:", -1, 13, 63, 55, 8, kRightText},
    {"Static", "", status::kRemoteVersion, 70, 63, 28, 8, kStatic},
    {"Static", "ACK Window:", -1, 13, 74, 55, 8, kRightText},
    {"Static", "", status::kAckWindow, 70, 74, 28, 8, kStatic},
    {"Static", "Block Size:", -1, 13, 85, 55, 8, kRightText},
    {"Static", "", status::kBlockSize, 70, 85, 28, 8, kStatic},
    {"Static", "Resume:", -1, 13, 96, 55, 8, kRightText},
    {"Static", "", status::kResume, 70, 96, 28, 8, kStatic},
    {"Static", "Keep Partial:", -1, 13, 107, 55, 8, kRightText},
    {"Static", "", status::kKeepPartial, 70, 107, 28, 8, kStatic},
    {"Static", "Overwrite:", -1, 13, 118, 55, 8, kRightText},
    {"Static", "", status::kOverwrite, 70, 118, 28, 8, kStatic},
    {"Button", "InComing Files", status::kIncomingTotals, 111, 38, 200, 62, kGroupBox},
    {"Static", "", status::kIncomingFile, 115, 61, 193, 16, kStatic},
    {"Static", "", status::kIncomingProgress, 115, 77, 178, 8, kStatic},
    {"Static", "", status::kIncomingMessage, 115, 52, 192, 8, kStatic},
    {"Percent", "", status::kIncomingBar, 115, 86, 134, 10, kBar},
    {"Static", "", status::kIncomingTimeLeft, 251, 87, 55, 8, plat::SS_LEFT},
    {"Button", "OutGoing Files", status::kOutgoingTotals, 111, 104, 200, 62, kGroupBox},
    {"Static", "", status::kOutgoingFile, 115, 127, 193, 16, kStatic},
    {"Static", "", status::kOutgoingProgress, 115, 143, 178, 8, kStatic},
    {"Static", "", status::kOutgoingMessage, 115, 118, 192, 8, kStatic},
    {"Percent", "", status::kOutgoingBar, 115, 152, 134, 10, kBar},
    {"Static", "", status::kOutgoingTimeLeft, 251, 153, 55, 8, plat::SS_LEFT},
    {"Button", "Batch Status", -1, 7, 168, 304, 36, kGroupBox},
    {"Static", "", status::kBatchLine, 11, 180, 293, 8, plat::SS_LEFT},
    {"Percent", "", status::kBatchBar, 11, 189, 201, 10, kBar},
    {"Static", "", status::kBatchTimeLeft, 214, 190, 90, 8, plat::SS_LEFT},
    {"Button", "Cancel", status::kCancelButton, 7, 141, 42, 19, kPush},
    {"Button", "&Chat", status::kChatButton, 63, 141, 42, 19, kPush},
};

// The size leaves an even margin of 7 units: the batch box ends at 7 + 304 = 311 of 318 across and
// at 168 + 36 = 204 of 211 down. A control that grows past these edges needs a larger window here
// too.
const DialogTemplate kStatus{kPopup, 25, 42, 318, 211, "", "MS Sans Serif", 8, kStatusControls};

// Chat window: what the remote types above, what we type below.
const ControlTemplate kChatControls[] = {
    {"Static", "InComing Chat", -1, 6, 7, 116, 8, plat::SS_LEFT},
    {"Edit", "", 202, 6, 15, 116, 55, kChatEdit},
    {"Static", "OutGoing Chat", -1, 6, 76, 116, 8, plat::SS_LEFT},
    {"Edit", "", 201, 6, 84, 116, 53, kChatEdit | plat::WS_TABSTOP},
    {"Button", "&End Chat", 303, 16, 143, 39, 13, kPush},
    {"Button", "&Pager", 304, 70, 143, 40, 13, kPush},
};

// Only the outgoing edit box adds WS_TABSTOP, so Tab goes round that box and the two buttons and
// passes over the incoming text.
const DialogTemplate kChat{kPopup, 46, -2, 129, 161, "Zarvane CHAT with Remote", "Courier New", 12, kChatControls};

// The settings the host edits in its own dialog.
const ControlTemplate kSettingsControls[] = {
    {"Button", "Crash Recovery", 14699, 3, 3, 68, 52, kGroupBox},
    {"Button", "Off", 14610, 11, 15, 25, 11, kRadio | plat::WS_GROUP | plat::WS_TABSTOP},
    {"Button", "Full &Recovery", 14611, 11, 27, 57, 11, kRadio},
    {"Button", "Overwrite", 14612, 11, 39, 43, 11, kRadio},
    {"Button", "Block Size", 14698, 78, 3, 71, 52, kGroupBox | plat::WS_GROUP},
    {"Button", "256", 14620, 86, 15, 27, 12, kRadio | plat::WS_GROUP | plat::WS_TABSTOP},
    {"Button", "1k", 14621, 86, 27, 22, 12, kRadio},
    {"Button", "2&k", 14622, 86, 39, 22, 12, kRadio},
    {"Button", "4k", 14623, 116, 39, 21, 12, kRadio},
    {"Button", "Acknowledge Window", 14697, 157, 3, 102, 52, kGroupBox | plat::WS_GROUP},
    {"Button", "Full &Streaming (none)", 14630, 165, 15, 89, 12, kRadio | plat::WS_GROUP | plat::WS_TABSTOP},
    {"Button", "8 blocks (normal)", 14632, 165, 27, 89, 12, kRadio},
    {"Button", "4 blocks (PC Pursuit)", 14633, 165, 39, 89, 12, kRadio},
    {"Static", "Transfer Log File:", 14695, 5, 61, 68, 12, kRightText | plat::WS_GROUP},
    {"Edit", "", 14640, 76, 59, 175, 12, kLineEdit},
    {"Static", "Error Log File:", 14694, 5, 75, 68, 12, kRightText},
    {"Edit", "", 14641, 76, 73, 175, 12, kLineEdit},
    {"Static", "Duplicate Checklist:", 14693, 5, 89, 68, 12, kRightText},
    {"Edit", "", 14642, 76, 87, 175, 12, kLineEdit},
    {"Button", "Other Options", 14696, 3, 101, 256, 71, kGroupBox},
    {"Button", "Preserve Time Stamp", 14650, 11, 112, 89, 12, kCheck},
    {"Button", "&Minimal Blocks", 14651, 11, 123, 67, 12, kCheck},
    {"Button", "File Buffering", 14652, 11, 134, 60, 12, kCheck},
    {"Button", "&Force Remote to use Local Settings", 14654, 122, 112, 130, 12, kCheck},
    {"Button", "Allow Bidirectional Transfers", 14655, 11, 145, 127, 12, kCheck},
    {"Button", "Beeper in Chat Mode", 14656, 11, 156, 127, 12, kCheck},
    {"Button", "About Zarvane", 14660, 185, 149, 64, 16, kPush},
};

// A WS_GROUP on the control after a radio group ends that group, which is why the next frame or
// label carries it too; dropping one would join neighbouring groups for the arrow keys. Ids inside
// a group must stay within its first and last button, because settings_dialog.cpp sets a choice by
// clearing that whole range. About is the only push button among these controls.
const DialogTemplate kSettings{0x90000040, 29, 26, 262, 175, "", "MS Sans Serif", 8, kSettingsControls};

// Id 1 is the standard IDOK, so Enter reaches the dialog procedure as that command. The procedure
// closes the box on whatever command arrives, so a further button added here would close it as
// well.
const ControlTemplate kAboutControls[] = {
    {"Static", kVersionShown, -1, 10, 10, 160, 8, plat::SS_CENTER},
    {"Static", "Full-duplex file transfer with crash recovery", -1, 10, 24, 160, 8, plat::SS_CENTER},
    {"Static", "for serial lines, modems, ptys, TCP and ssh", -1, 10, 34, 160, 8, plat::SS_CENTER},
    {"Button", "OK", 1, 70, 52, 40, 14, plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
};

// The texts span 10 to 170 of the 180 units and the button is centred on 70 + 20 = 90, so a new
// width means moving both.
const DialogTemplate kAbout{kPopup | plat::DS_MODALFRAME, 60, 40, 180, 80, "About Zarvane", "MS Sans Serif", 8,
                            kAboutControls};

}  // namespace

// The templates are constants that last as long as the program, so a caller may keep the reference
// and has nothing to free.
const plat::DialogTemplate& StatusDialogTemplate() { return kStatus; }
const plat::DialogTemplate& ChatDialogTemplate() { return kChat; }
const plat::DialogTemplate& SettingsDialogTemplate() { return kSettings; }
const plat::DialogTemplate& AboutDialogTemplate() { return kAbout; }

}  // namespace zv
