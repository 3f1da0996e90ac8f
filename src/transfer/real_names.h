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
#include <vector>

#include "platform/files.h"
#include "protocol/names_frame.h"

namespace zv {

struct Module;
struct OutgoingEntry;

// The last component of a path of this system: what follows its last '/'.
std::string RealBaseName(const std::string& path);
// The names frame of a file (or a segment of it, starting at
// `segmentOffset`) about to be announced: its real name, or its path in the
// tree it belongs to, its whole size, modification time and permission
// bits. A directory of a tree is read by its path; a file by its handle.
NamesFrame NamesFrameFor(const OutgoingEntry& file, plat::HFILE handle, uint8_t number, uint64_t totalSize,
                         uint64_t segmentOffset);
// The name a file is shown under once its names frame went.
std::string ShownRealName(const OutgoingEntry& file);
// Sends the frame when the names frame is in force; true when it went.
bool SendNamesFrame(Module& m, const NamesFrame& frame);

// The handler of 'L'.
void OnNamesFrame(Module& m);

// What an accepted HEADER is received under.
enum class NameOutcome : uint8_t {
    Taken,     // under `leaf` (the real name, or the DOS name with a message why)
    AskAgain,  // its names frame was lost: the remote is asked for the file again
    Refused,   // it may not be taken at all (a message says why): SKIP
};
struct IncomingName {
    std::string leaf;                   // the name in the download directory
    std::optional<NamesFrame> frame;    // the names frame taken with it, if any
    NameOutcome outcome = NameOutcome::Taken;
    std::vector<std::string> tree;      // an entry of a tree: the checked components of its path
};
// At a good HEADER numbered `number` of `size` bytes whose DOS name is
// `dosLeaf`: the real name (or path in a tree) from the frame that came for
// it, or the DOS name with a message that says why. Takes the frame either
// way.
//
// Once the remote is known to send names frames, a HEADER without its frame
// might be an entry of a tree or a segment of a large file, which must not
// land flat under a DOS name: the file is asked for again (up to five
// times in a row), and refused should it come without one a sixth time.
IncomingName TakeIncomingName(Module& m, uint8_t number, uint32_t size, const std::string& dosLeaf);
// Whether a HEADER's names frame marks its blocks resized, from a remote
// that may resize them (from any other the flag means nothing).
bool ResizedFromRemote(const Module& m, const NamesFrame& frame);
// True for a frame that announces part of a file sent in segments.
bool InSegments(const NamesFrame& frame, uint32_t headerSize);
// At a HEADER that is set aside: the frame that came for it goes too.
void DropPendingNames(Module& m);

}  // namespace zv
