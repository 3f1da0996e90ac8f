// Chat between the two users while files flow.
//
// Typed characters collect in a small buffer and go out as CHAT packets
// between the protocol's other packets; the remote shows them character by
// character with its own line wrapping. Chat works once the remote has
// answered our READY (its last READY was not a hello). The window itself
// belongs to the window system; this file keeps the protocol side and the
// columns both boxes wrap at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/deadline.h"
#include "platform/message.h"

namespace zv {

struct Module;

inline constexpr size_t kChatOutMax = 79;        // characters waiting to be sent
inline constexpr uint16_t kChatPayloadMax = 80;  // text and its NUL

struct ChatRecord {
    bool ChatOpen = false;          // the chat window exists
    std::string ChatOutBuffer;      // typed characters waiting to be sent, DOS character set
    int16_t ChatOutColumn = 0;      // characters typed on the current local line
    int16_t ChatInColumn = 0;       // characters shown on the current line of the incoming box
    Deadline ChatNextSend;          // while output is queued, the next CHAT waits for this
    Deadline ChatActiveUntil;       // about 30 s after the last CHAT packet sent or received
    int beeps = 0;                  // bells sounded locally
    plat::HWND window = nullptr;    // the chat window while it is open
    plat::WNDPROC savedEditProc = nullptr;   // the local box's procedure before ours
};

// True once the remote's last READY was past its hello.
bool ChatAllowed(const Module& m);
// A keystroke of the local user (also the Chat button's carriage return).
void ChatKey(Module& m, uint8_t c);
void ChatQueueChar(Module& m, uint8_t c);
// Shows received chat text in the incoming box.
void ChatShowText(Module& m, std::string_view text);
// The handler of 'H'.
void ChatReceive(Module& m);
// Sends what the local user has typed, if anything.
void ChatSend(Module& m);

// The window side, provided by the chat window.
void OpenChatWindow(Module& m);
void CloseChatWindow(Module& m);
// One character into the incoming box.
void ChatShowChar(Module& m, uint8_t c);
// A line break into the local box (the local line is full).
void ChatBreakLocalLine(Module& m);
void ChatBeep(Module& m);
// The chat dialog's procedure and the local box's subclass procedure.
intptr_t ChatDlgProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t StaticDlgSubProc(plat::HWND window, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace zv
