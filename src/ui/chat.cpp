/*
 * Carries typed characters to the remote and shows the ones it sends. A key passes through ChatKey
 * and ChatQueueChar into ChatOutBuffer, which ChatSend empties into one packet. In the other
 * direction ChatReceive unpacks a packet and ChatShowText puts it in the incoming box. An Escape
 * closes the window whichever side it comes from. Keys and sending wait for ChatAllowed, while
 * receiving does not ask it.
 */
#include "ui/chat.h"

#include "host/module.h"
#include "link/serial_link.h"
#include "platform/charset.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr int32_t kNextSendTicks = 36;     // about 2 s
constexpr int32_t kActiveTicks = 546;      // about 30 s
constexpr int16_t kWrapColumn = 26;        // the incoming box breaks its lines here
constexpr int16_t kWordWrapColumn = 19;    // a blank after this becomes a line break

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kEscape = 27;

}  // namespace

bool ChatAllowed(const Module& m) { return (m.handshake.RemoteReady[kReadyOptionFlags] & kOptPastHello) != 0; }

// Once 79 bytes are waiting, further characters are dropped, though a bell still sounds locally.
// The size is checked again after the conversion, in case one character became several bytes.
void ChatQueueChar(Module& m, uint8_t c) {
    if (c == kBell) ChatBeep(m);
    std::string& out = m.chat.ChatOutBuffer;
    if (out.size() >= kChatOutMax) return;
    out += plat::AnsiToOem(std::string(1, static_cast<char>(c)));
    if (out.size() > kChatOutMax) out.resize(kChatOutMax);
}

void ChatKey(Module& m, uint8_t c) {
    ChatRecord& chat = m.chat;
    if (!ChatAllowed(m)) return;
    OpenChatWindow(m);
    SetOutputContext(m, output_context::kChatTyping);
    switch (c) {
        case kReturn:
            ChatQueueChar(m, kReturn);
            ChatQueueChar(m, kLineFeed);
            chat.ChatOutColumn = 0;
            break;
        case kBell:
            ChatQueueChar(m, kBell);
            break;
        case kBackspace:
            // Erase on the remote's screen.
            ChatQueueChar(m, kBackspace);
            ChatQueueChar(m, ' ');
            ChatQueueChar(m, kBackspace);
            if (chat.ChatOutColumn > 0) --chat.ChatOutColumn;
            break;
        case kEscape:
            ChatQueueChar(m, kEscape);
            chat.ChatOutColumn = 0;
            CloseChatWindow(m);
            break;
        default:
            // A blank typed after 20 or more characters goes out as a carriage return and line
            // feed. StaticDlgSubProc reads the column of 0 left here as the sign to show a line
            // break too.
            if (c == ' ' && chat.ChatOutColumn > kWordWrapColumn) {
                ChatQueueChar(m, kReturn);
                ChatQueueChar(m, kLineFeed);
                chat.ChatOutColumn = 0;
                break;
            }
            ++chat.ChatOutColumn;
            ChatQueueChar(m, c);
            // The 26th character fills the local line. No break is queued for the remote.
            if (chat.ChatOutColumn > kWrapColumn - 1) {
                // The local box breaks its line; the remote wraps on its own.
                ChatBreakLocalLine(m);
                chat.ChatOutColumn = 0;
            }
            break;
    }
}

void ChatShowText(Module& m, std::string_view text) {
    ChatRecord& chat = m.chat;
    // Saved before OpenChatWindow, which may change the context itself. The Escape case returns
    // without restoring it, because CloseChatWindow has set its own.
    int16_t context = m.output.OutputContext;
    OpenChatWindow(m);
    SetOutputContext(m, output_context::kChatShown);
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        switch (c) {
            case kLineFeed:
                // Dropped because the carriage return alone makes the break in the incoming box.
                break;
            case kBell:
                if (!m.options().DisableCtlG) ChatBeep(m);
                break;
            case kBackspace:
                if (chat.ChatInColumn > 0) --chat.ChatInColumn;
                ChatShowChar(m, c);
                break;
            case kReturn:
                ChatShowChar(m, c);
                chat.ChatInColumn = 0;
                break;
            case kEscape:
                CloseChatWindow(m);
                return;
            default:
                ChatShowChar(m, c);
                if (++chat.ChatInColumn >= kWrapColumn) {
                    ChatShowChar(m, kReturn);
                    chat.ChatInColumn = 0;
                }
                break;
        }
    }
    SetOutputContext(m, context);
}

void ChatReceive(Module& m) {
    uint8_t payload[kChatPayloadMax] = {};
    std::string text;
    if (TakePayload(m, payload, kChatPayloadMax) != 0) {
        text = "???";
    } else {
        size_t length = 0;
        while (length < m.reception.PayloadLength && payload[length] != 0) ++length;
        text.assign(reinterpret_cast<const char*>(payload), length);
    }
    ChatShowText(m, text);
    m.chat.ChatActiveUntil.Arm(kActiveTicks);
}

void ChatSend(Module& m) {
    ChatRecord& chat = m.chat;
    if (!ChatAllowed(m)) return;
    // The wait applies only while earlier output is still pending, so on an idle line typed text
    // goes at once. Otherwise characters gather for up to 36 ticks and share a packet.
    if (ComWritePending(m) != 0 && chat.ChatNextSend.armed() && !chat.ChatNextSend.Passed()) return;
    if (chat.ChatOutBuffer.empty()) return;
    chat.ChatNextSend.Arm(kNextSendTicks);
    chat.ChatActiveUntil.Arm(kActiveTicks);
    // At most 79 characters and the NUL, which fits the 80 bytes ChatReceive takes.
    std::string payload = chat.ChatOutBuffer;
    payload.push_back('\0');
    SendPacket(m, message::kChat,
               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    chat.ChatOutBuffer.clear();
}

}  // namespace zv
