// Text from outside on its way to the user's terminal: the host shows it
// as the module's messages do, through the one escaping both share.
#pragma once

#include "platform/shown_text.h"

namespace zarvane {

using plat::ShownText;

}  // namespace zarvane
