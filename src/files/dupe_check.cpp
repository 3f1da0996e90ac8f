#include "files/dupe_check.h"

#include "host/module.h"
#include "platform/files.h"

namespace zv {

// The destination test; the checklist file comes with the duplicate
// checklist work.
std::optional<std::string> DupeCheck(Module& m, const std::string& destination, std::string& /*remoteName*/) {
    if (m.options().AllowOverwrite) return std::nullopt;
    if (plat::FileExists(destination)) return destination;
    return std::nullopt;
}

}  // namespace zv
