#include "platform/feedback.h"

namespace plat {

namespace {

int beeps = 0;

}  // namespace

void MessageBeep(unsigned /*type*/) { ++beeps; }
int BeepCount() { return beeps; }
void ResetBeepCount() { beeps = 0; }

HCURSOR LoadCursor(HINSTANCE /*instance*/, int /*id*/) { return nullptr; }
HCURSOR SetCursor(HCURSOR /*cursor*/) { return nullptr; }

}  // namespace plat
