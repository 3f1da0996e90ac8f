// Real names: the names frame that goes before each HEADER when both sides
// announced it, and what the receiver makes of it.
//
// The HEADER keeps its DOS name. The receiver takes the real name only after
// it has passed every check a name from the line must pass, and only for the
// HEADER whose file number the frame carries; in every other case the file
// comes under its DOS name, and the user is told why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "protocol/names_frame.h"

namespace zv {

struct Module;
struct OutgoingEntry;

// The last component of a path of this system: what follows its last '/'.
std::string RealBaseName(const std::string& path);
// The names frame of a file about to be announced in one piece: its real
// name, size, modification time and permission bits.
NamesFrame NamesFrameFor(const OutgoingEntry& file, plat::HFILE handle, uint8_t number, uint64_t size);
// Sends the frame when the names frame is in force; true when it went.
bool SendNamesFrame(Module& m, const NamesFrame& frame);

// Why a real name is refused as a file name in the download directory;
// empty when it is taken. It must be one name (no '/' or '\', not "." or
// "..", no leading dot), valid UTF-8 without control characters or NUL,
// and at most 255 bytes.
std::string RealNameProblem(std::string_view name);

// The handler of 'L'.
void OnNamesFrame(Module& m);

// What an accepted HEADER is received under.
struct IncomingName {
    std::string leaf;                   // the name in the download directory
    std::optional<NamesFrame> frame;    // the names frame taken with it, if any
};
// At a good HEADER numbered `number` whose DOS name is `dosLeaf`: the real
// name from the frame that came for it, or the DOS name with a message that
// says why. Takes the frame either way.
IncomingName TakeIncomingName(Module& m, uint8_t number, const std::string& dosLeaf);
// At a HEADER that is set aside: the frame that came for it goes too.
void DropPendingNames(Module& m);

}  // namespace zv
