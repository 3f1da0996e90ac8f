// Crash recovery: the sender offers block CRCs of the file, the receiver
// compares them with the copy it holds and says where to resume.
#pragma once

#include <cstdint>

namespace zv {

struct Module;

// Sends one VERIFY packet of up to 100 block CRCs from `firstBlock`: 1 when
// it was the last one (or nothing was left), 0 when more follow.
int SendVerify(Module& m, uint16_t firstBlock);
// The handler of VERIFY.
void OnVerify(Module& m);

}  // namespace zv
