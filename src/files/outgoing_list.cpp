#include "files/outgoing_list.h"

#include "host/module.h"

namespace zv {

// Matching names against the disk comes with the file layer; until then no
// file is listed.
void AddOutgoing(Module& /*m*/, const std::string& /*name*/) {}

}  // namespace zv
