#include "files/outgoing_list.h"

#include "host/module.h"

namespace zv {

void AddOutgoing(Module& /*m*/, const std::string& /*name*/) {}

std::string DirectoryPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NamePart(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

}  // namespace zv
