// Where an incoming file is created and under which name, and whether it
// may be written there at all.
//
// The place comes from the walk (incoming_spot.h, tree_entry.h); here the
// rules that follow it: only a plain file is ever replaced, a file of the
// same name in another letter case keeps its name and the incoming one takes
// a free numbered name beside it, a file here (or in the dupe list) is
// overwritten only with AllowOverwrite, and a copy found to be another file
// is kept aside. One rule says which name is free.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transfer/incoming_spot.h"
#include "transfer/real_names.h"

namespace zv {

struct Module;

// The first numbered form of the spot's name that no entry here has in any
// letter case, or that `ours` takes for this transfer's own part of the
// file; nullopt when none is free.
std::optional<std::string> FreeNumberedName(const IncomingSpot& spot,
                                            const std::function<bool(const std::string&)>& ours = {});

// The spot of the file `taken` names, under the name it is written under;
// nullopt, reported, when it cannot go there (the walk failed, something
// that is not a file stands there, no free name is left).
std::optional<IncomingSpot> PlaceIncomingFile(Module& m, const IncomingName& taken);
// False, reported with the way to let it in, when a file is at the spot and
// may not be overwritten, or the dupe list has the file.
bool MayWriteAt(Module& m, const IncomingSpot& spot, const IncomingName& taken, bool empty);

// Opens the incoming file for block writes, only through the directory the
// walk reached. A new one is created under its exact name in the same step
// that opens it, so nothing planted in the meantime (in a directory others
// may write) is ever written into: such a name makes the creation fail. An
// existing one (overwriting or recovering) is opened exactly, never through
// a link. True when the file is new.
bool OpenIncomingFile(Module& m, const IncomingSpot& spot, uint16_t blockSize, int64_t origin);

// What became of a copy found to differ already in block 1.
enum class OtherFile : uint8_t {
    No,        // empty, or this transfer's own part: recovery goes on from block 1
    KeptAside, // kept under a numbered name; the incoming file comes whole into a new one
    Refused,   // it could not be kept aside: the incoming file was refused
};
// With crash recovery, the copy found here when its block 1 differs from
// the incoming file's.
OtherFile KeepOtherFileAside(Module& m);

// The record of files this transfer kept incomplete, by shown path.
bool KeptIncomplete(const Module& m, const std::string& path);
void NoteKeptIncomplete(Module& m, const std::string& path);
void ForgetKeptIncomplete(Module& m, const std::string& path);

}  // namespace zv
