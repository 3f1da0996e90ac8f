// A module header by its path from the repository's root: refused.
#include "src/protocol/message_codes.h"

int ProbeCode() { return 0; }
