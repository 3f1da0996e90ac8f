#include "ui/chat.h"

#include "host/module.h"

namespace zv {

// The chat window comes with the window system; until then chat packets are
// taken and dropped and nothing is typed.
void ChatReceive(Module& /*m*/) {}
void ChatSend(Module& /*m*/) {}

}  // namespace zv
