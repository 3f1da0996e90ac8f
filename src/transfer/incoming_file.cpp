#include "transfer/incoming_file.h"

#include <algorithm>

#include "files/dupe_check.h"
#include "files/outgoing_list.h"
#include "host/module.h"
#include "platform/beneath.h"
#include "platform/files.h"
#include "transfer/receiver.h"
#include "transfer/tree_entry.h"
#include "ui/output.h"

namespace zv {

namespace {

bool IsEmptyFile(const IncomingSpot& spot) { return plat::FileSizeAt(spot.directory(), spot.leaf()) == 0; }

// What stands under an incoming file's name that is not a file, in words;
// null for a file or nothing.
const char* NotAFile(plat::EntryKind kind) {
    switch (kind) {
        case plat::EntryKind::Link: return "a symbolic link";
        case plat::EntryKind::Directory: return "a directory";
        case plat::EntryKind::Other: return "a device, fifo or socket";
        case plat::EntryKind::None:
        case plat::EntryKind::File: return nullptr;
    }
    return nullptr;
}

// Where the remote's file goes when another file here has the same name in
// another case: that one is kept, and the incoming file takes the first
// numbered name that is free (or the one under which this transfer, or with
// crash recovery an earlier one, kept its part: it is resumed, or kept
// aside should it prove another file). False when none is free. Reported,
// so the user knows where the file went.
bool BesideCaseVariant(Module& m, IncomingSpot& spot, const std::string& other) {
    const plat::HFILE handle = spot.directory();
    const bool resuming = m.options().CrashRecovery != 0;
    std::optional<std::string> numbered = FreeNumberedName(spot, [&](const std::string& candidate) {
        if (KeptIncomplete(m, spot.ShownWith(candidate))) return true;
        return resuming && !plat::OtherCaseAt(handle, candidate) && plat::FileSizeAt(handle, candidate) >= 0;
    });
    UseReceiveLine(m);
    if (!numbered) {
        ReportMessage(m, "No free name to receive '%s' under\r\n", spot.shown());
        return false;
    }
    ReportMessage(m, "%s is another file here: receiving %s as %s\r\n", other, spot.leaf(), *numbered);
    spot.Rename(*numbered);
    return true;
}

}  // namespace

std::optional<std::string> FreeNumberedName(const IncomingSpot& spot,
                                            const std::function<bool(const std::string&)>& ours) {
    // A name another entry has in another letter case is not free either:
    // where case does not count, the file would be written over it.
    return FirstNumberedName(spot.leaf(), [&](const std::string& candidate) {
        if (!plat::NameTakenAt(spot.directory(), candidate) && !plat::OtherCaseAt(spot.directory(), candidate)) {
            return true;
        }
        return ours && ours(candidate);
    });
}

std::optional<IncomingSpot> PlaceIncomingFile(Module& m, const IncomingName& taken) {
    std::string why;
    std::optional<IncomingSpot> spot =
        taken.tree.empty() ? PlaceFlatFile(m, taken.leaf, why) : PlaceTreeFile(m, taken.tree, why);
    if (!spot) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': %s\r\n", taken.frame ? taken.frame->path : taken.leaf, why);
        return std::nullopt;
    }
    // Only a plain file is ever replaced: what else stands under the name
    // stays, whatever AllowOverwrite says, so the way in is to move it.
    const plat::EntryKind kind = plat::KindAt(spot->directory(), spot->leaf());
    if (const char* what = NotAFile(kind)) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': %s of that name is there; only a file is ever replaced (rename or "
                         "remove it to let the file in)\r\n",
                      spot->shown(), what);
        return std::nullopt;
    }
    if (kind == plat::EntryKind::None) {
        if (std::optional<std::string> other = plat::OtherCaseAt(spot->directory(), spot->leaf())) {
            if (!BesideCaseVariant(m, *spot, spot->ShownWith(*other))) return std::nullopt;
        }
    }
    return spot;
}

bool MayWriteAt(Module& m, const IncomingSpot& spot, const IncomingName& taken, bool empty) {
    const Settings& s = m.options();
    const std::string& destination = spot.shown();
    // A copy: the checklist turns the name it is given to upper case.
    std::string checked = taken.leaf;
    // Whether the file is here is asked of the directory it will be opened
    // in: a path could be led elsewhere, and a file missed there would be
    // overwritten here.
    const bool here = plat::FileSizeAt(spot.directory(), spot.leaf()) >= 0;
    std::optional<std::string> conflict =
        here && !s.AllowOverwrite ? std::optional<std::string>(destination) : DupeListCheck(m, checked);
    // An empty file that is here already, empty too, is that very file:
    // taking it again overwrites nothing.
    if (conflict && empty && *conflict == destination && IsEmptyFile(spot)) conflict.reset();
    // A file this transfer closed incomplete, and kept, announced again:
    // the remote is starting it over. What is here is this transfer's own
    // part of it, not a file to keep from being overwritten.
    if (conflict && *conflict == destination && KeptIncomplete(m, destination)) conflict.reset();
    if (!conflict) return true;
    UseReceiveLine(m);
    // Named with the way to let it in: the person reading this is the one
    // who can change the setting.
    if (*conflict == destination) {
        ReportMessage(m, "Not allowed to overwrite existing file '%s' (AllowOverwrite=1 allows it%s)\r\n", *conflict,
                      s.CrashRecovery ? "; crash recovery then resumes it" : "");
    } else {
        ReportMessage(m, "Not allowed to receive %s again: the dupe list has '%s' (AllowOverwrite=1 allows it)\r\n",
                      taken.frame ? taken.leaf : checked, *conflict);
    }
    return false;
}

bool OpenIncomingFile(Module& m, const IncomingSpot& spot, uint16_t blockSize, int64_t origin) {
    ReceiveRecord& r = m.receive;
    const uint16_t buffer = m.driver.FileBufferSize;
    const bool isNew = !plat::NameTakenAt(spot.directory(), spot.leaf());
    plat::HFILE handle = isNew ? plat::CreateNewFileAt(spot.directory(), spot.leaf())
                               : plat::OpenFileAt(spot.directory(), spot.leaf(), plat::OF_READWRITE);
    BfAdopt(m, r.RxFile, handle, spot.shown(), buffer, blockSize, origin);
    if (r.RxFile.isOpen()) r.rxIdentity = plat::IdentityOf(r.RxFile.handle).value_or(plat::FileIdentity{});
    r.rxWritten = isNew;
    return isNew;
}

// Block 1 already differs: what is here is no part of this file but
// another one whose name shortens to the same DOS name (two long names
// often do). It keeps its content under the first free numbered form of
// the name, and this file comes whole into a new one. Should that fail, the
// incoming file is refused rather than written over the other.
OtherFile KeepOtherFileAside(Module& m) {
    ReceiveRecord& r = m.receive;
    const std::string& path = r.destinationPath;
    // A later segment's copy is this transfer's own file.
    if (r.RxFile.origin != 0 || !r.rxSpot || IsEmptyFile(*r.rxSpot) || KeptIncomplete(m, path)) return OtherFile::No;
    const IncomingSpot& spot = *r.rxSpot;
    std::optional<std::string> numbered = FreeNumberedName(spot);
    UseReceiveLine(m);
    // Nothing has been written to it: closed here, it is never touched,
    // whatever DATA still comes.
    BfClose(r.RxFile);
    if (!numbered || !plat::RenameAt(spot.directory(), spot.leaf(), *numbered)) {
        ReportMessage(m, "Another file is here as '%s' and cannot be kept aside\r\n", path);
        RefuseIncoming(m, false);
        return OtherFile::Refused;
    }
    ReportMessage(m, "Another file is here as '%s': kept as '%s'\r\n", path, spot.ShownWith(*numbered));
    // Made anew in the one step that opens it, as every new incoming file
    // is: a name planted since the rename is never written into.
    OpenIncomingFile(m, spot, r.RxBlockSize(), 0);
    if (!r.RxFile.isOpen() || !r.rxWritten) {
        BfClose(r.RxFile);
        ReportMessage(m, "Can't open receive file '%s'\r\n", path);
        RefuseIncoming(m, false);
        return OtherFile::Refused;
    }
    return OtherFile::KeptAside;
}

bool KeptIncomplete(const Module& m, const std::string& path) {
    const auto& kept = m.receive.keptIncomplete;
    return std::find(kept.begin(), kept.end(), path) != kept.end();
}

void NoteKeptIncomplete(Module& m, const std::string& path) {
    // The oldest go first: a file started over comes back soon after it
    // was cut short, if at all.
    constexpr size_t kMostRemembered = 256;
    auto& kept = m.receive.keptIncomplete;
    ForgetKeptIncomplete(m, path);
    if (kept.size() >= kMostRemembered) kept.pop_front();
    kept.push_back(path);
}

void ForgetKeptIncomplete(Module& m, const std::string& path) {
    auto& kept = m.receive.keptIncomplete;
    kept.erase(std::remove(kept.begin(), kept.end(), path), kept.end());
}

}  // namespace zv
