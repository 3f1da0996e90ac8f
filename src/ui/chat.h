// Chat between the two users while files flow.
#pragma once

#include <cstdint>

#include "link/deadline.h"

namespace zv {

struct Module;

struct ChatRecord {
    bool ChatOpen = false;          // the chat window is open
    Deadline ChatActiveUntil;       // about 30 s after the last CHAT packet
};

// The handler of 'H'.
void ChatReceive(Module& m);
// Sends what the local user has typed, if anything.
void ChatSend(Module& m);

}  // namespace zv
