// The list of files this side sends, built once at transfer start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct Module;

struct OutgoingRecord {
    std::vector<std::string> entries;   // paths in sending order
    uint16_t OutgoingCount = 0;         // files in the list
    uint32_t OutgoingBytes = 0;         // their sizes when the list was built
};

// Adds every file that `name` (a path, possibly with wildcards) matches.
void AddOutgoing(Module& m, const std::string& name);

}  // namespace zv
