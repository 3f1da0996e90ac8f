// A module header by its path in the module's folder: refused.
#include "protocol/message_codes.h"

int ProbeCode() { return 0; }
