// The chat window: the remote's text above, the local user's typing below,
// End Chat and Pager. Keystrokes in the local box reach the chat through the
// box's subclass procedure.

#include "host/module.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/feedback.h"
#include "platform/window.h"
#include "zarvane/dialog_templates.h"
#include "ui/chat.h"
#include "ui/output.h"
#include "ui/status_window.h"

namespace zv {

namespace {

constexpr int kLocalEdit = 201;
constexpr int kRemoteEdit = 202;
constexpr int kEndChatButton = 303;
constexpr int kPagerButton = 304;
// No control has this number. ChatBreakLocalLine posts it to the local box as a command, and
// StaticDlgSubProc turns it into a carriage return.
constexpr int kLocalLineBreak = 305;
// This and kEscapeKey are compared with the key codes of WM_KEYDOWN; the bare 8, 10, 13 and 27
// further down are characters.
constexpr uintptr_t kBackspaceKey = 0x08;
constexpr uintptr_t kEscapeKey = 0x1B;
constexpr unsigned kBeepExclamation = 0x0030;

}  // namespace

// A second call while the chat is open does nothing, and if the dialog can't be created, ChatOpen
// stays false and the output context is left alone.
void OpenChatWindow(Module& m) {
    ChatRecord& chat = m.chat;
    if (chat.ChatOpen) return;
    plat::HWND window = plat::CreateDialog(m.driver.instance, ChatDialogTemplate(), m.status.window, &ChatDlgProc);
    if (!window) return;
    plat::SetWindowUserData(window, &m);
    chat.window = window;
    // The box's own procedure is kept, since StaticDlgSubProc hands messages on to it and
    // CloseChatWindow puts it back.
    chat.savedEditProc = plat::SetWindowProc(plat::GetDlgItem(window, kLocalEdit), &StaticDlgSubProc);
    chat.ChatOpen = true;
    SetOutputContext(m, output_context::kChatTyping);
}

// ChatOpen falls first, so a nested call returns at once. The box gets its own procedure back
// before the window is destroyed, and the handle is cleared last because the steps before it still
// need it.
void CloseChatWindow(Module& m) {
    ChatRecord& chat = m.chat;
    if (!chat.ChatOpen) return;
    SetOutputContext(m, output_context::kNone);
    chat.ChatOpen = false;
    plat::SetWindowProc(plat::GetDlgItem(chat.window, kLocalEdit), chat.savedEditProc);
    plat::DestroyWindow(chat.window);
    chat.window = nullptr;
    chat.savedEditProc = nullptr;
}

void ChatShowChar(Module& m, uint8_t c) {
    plat::HWND box = plat::GetDlgItem(m.chat.window, kRemoteEdit);
    if (box) plat::SendMessage(box, plat::WM_CHAR, c, 0);
}

// Posted, not sent, so the break is handled after the message now being processed instead of in
// the middle of it.
void ChatBreakLocalLine(Module& m) {
    plat::HWND box = plat::GetDlgItem(m.chat.window, kLocalEdit);
    if (box) plat::PostMessage(box, plat::WM_COMMAND, kLocalLineBreak, 0);
}

void ChatBeep(Module& m) {
    ++m.chat.beeps;
    plat::MessageBeep(kBeepExclamation);
}

// The buttons go through ChatKey like typed keys: End Chat as Escape (27), Pager as the bell
// character (7).
intptr_t ChatDlgProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    if (message != plat::WM_COMMAND) return 0;
    Module* m = ModuleOfWindow(window);
    if (!m) return 0;
    switch (plat::CommandId(wParam)) {
        case kEndChatButton:
            ChatKey(*m, 27);
            return 1;
        case kPagerButton:
            ChatKey(*m, 7);
            return 1;
        default:
            return 0;
    }
}

intptr_t StaticDlgSubProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    Module* m = ModuleOfWindow(window);
    if (!m) return plat::DefWindowProc(window, message, wParam, lParam);
    plat::WNDPROC previous = m->chat.savedEditProc;
    if (message == plat::WM_KEYDOWN && (wParam == kBackspaceKey || wParam == kEscapeKey)) {
        ChatKey(*m, wParam == kBackspaceKey ? 8 : 27);
        if (!m->chat.ChatOpen) return 0;   // the key closed the window
    } else if (message == plat::WM_CHAR) {
        // Backspace already reached ChatKey through WM_KEYDOWN, so here it only goes on to the
        // box. A line feed also goes to the box alone.
        if (wParam != 8 && wParam != 10) {
            ChatKey(*m, static_cast<uint8_t>(wParam));
            // The box went with the window, so the message must not be passed on to it.
            if (!m->chat.ChatOpen) return 0;
            // A blank that became a line break shows as one.
            if (wParam == ' ' && m->chat.ChatOutColumn == 0) wParam = 13;
        }
    } else if (message == plat::WM_COMMAND && plat::CommandId(wParam) == kLocalLineBreak) {
        // This return skips ChatKey, so the wrap shows in the local box without being queued as
        // typed text.
        message = plat::WM_CHAR;
        wParam = 13;
        lParam = 0;
    }
    return previous ? plat::CallWindowProc(previous, window, message, wParam, lParam)
                    : plat::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace zv
