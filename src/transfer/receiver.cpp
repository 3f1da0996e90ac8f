#include "transfer/receiver.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "files/dupe_check.h"
#include "files/outgoing_list.h"
#include "host/host_records.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "platform/file_error.h"
#include "platform/files.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/acknowledgement.h"
#include "transfer/empty_headers.h"
#include "transfer/name_checks.h"
#include "transfer/real_names.h"
#include "transfer/restart_request.h"
#include "transfer/tree_entry.h"
#include "platform/beneath.h"
#include "ui/transfer_log.h"
#include "ui/output.h"
#include "ui/status_window.h"

namespace zv {

uint32_t ReceiveRecord::RxSize() const { return ReadLong(RxHeader.data(), kHeaderSize); }
uint16_t ReceiveRecord::RxBlockCount() const { return ReadWord(RxHeader.data(), kHeaderBlocks); }
uint16_t ReceiveRecord::RxBlockSize() const { return ReadWord(RxHeader.data(), kHeaderBlockSize); }

bool IncomingFileOpen(const Module& m) { return m.receive.RxFile.isOpen(); }

int32_t RxBytesThrough(const Module& m, uint16_t n) {
    const ReceiveRecord& r = m.receive;
    if (r.RxBlockSize() == 0) return 0;
    return BytesThrough(r.RxSize(), r.RxBlockSize(), r.RxBlockCount(), n);
}

bool IsDirectoryPath(std::string& path) {
    if (path.empty() || path == "/" || path == "\\") return true;
    if (path.size() >= 3 && path.compare(1, 2, ":\\") == 0) return true;
    if (path.back() == ':') return true;
    if (path.back() == '/' || path.back() == '\\') path.pop_back();
    return plat::IsDirectory(path);
}

void SkipIncoming(Module& m, uint16_t block) {
    ReceiveRecord& r = m.receive;
    SendPacket(m, message::kSkip);
    r.RxResumeOffset = r.RxSize();
    if (!IncomingFileOpen(m)) {
        m.counters.RxDoneBytes += static_cast<int32_t>(r.RxSize());
    } else if (block > 1) {
        r.RxResumeOffset = r.RxSize() - static_cast<uint32_t>(RxBytesThrough(m, block));
    }
    m.counters.RxSkippedBytes += static_cast<int32_t>(r.RxResumeOffset);
    ShowBatchProgress(m);
}

namespace {

// Only the last component of the remote's name counts, so a file can never
// land outside the receive directory.
std::string LastComponent(const std::string& name) {
    size_t cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The sender of an empty file reports it sent as soon as its HEADER is out
// and goes straight on to the next file: an answer to that HEADER (a SKIP,
// a crash-recovery READY) would reach it there and be taken for the next
// file's, which would then be skipped. So an empty file gets no answer, and
// a refusal shows on this side only, unless both sides agreed that empty
// HEADERs are answered (see empty_headers.h).
void RefuseIncoming(Module& m, bool empty) {
    if (empty) {
        AnswerEmptyHeader(m, message::kSkip);
        return;
    }
    SkipIncoming(m, 1);
    m.receive.refusalPending = true;
    m.receive.refusalAnswer = message::kSkip;
}

bool IsEmptyFile(const IncomingSpot& spot) { return plat::FileSizeAt(spot.directory(), spot.leaf()) == 0; }

// The directory part of a spot's shown path, with its separator.
std::string ShownDirectory(const IncomingSpot& spot) {
    return spot.shown().substr(0, spot.shown().size() - spot.leaf().size());
}

// Where the remote's file goes when another file here has the same name in
// another case: that one is kept, and the incoming file takes the first
// numbered name that no file here has in any case (or the one under which
// this transfer, or with crash recovery an earlier one, kept its part: it
// is resumed, or kept aside should it prove another file). False when none
// is free. Reported, so the user knows where the file went.
bool BesideCaseVariant(Module& m, IncomingSpot& spot, const std::string& other) {
    const std::string directory = ShownDirectory(spot);
    const plat::HFILE handle = spot.directory();
    const bool resuming = m.options().CrashRecovery != 0;
    std::optional<std::string> numbered = FirstNumberedName(spot.leaf(), [&](const std::string& candidate) {
        if (KeptIncomplete(m, directory + candidate)) return true;
        if (plat::OtherCaseAt(handle, candidate)) return false;
        return !plat::NameTakenAt(handle, candidate) || (resuming && plat::FileSizeAt(handle, candidate) >= 0);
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

// Opens the incoming file for block writes, only through the directory the
// walk reached. A new one is created under its exact name in the same step
// that opens it, so nothing planted in the meantime (in a directory others
// may write) is ever written into: such a name makes the creation fail. An
// existing one (overwriting or recovering) is opened exactly, never through
// a link. True when the file is new.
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

// A directory entry of a tree: the directory is made (if missing) and gets
// its mode; it counts as a directory received, not as a file. It is
// answered as an empty file is.
void TakeDirectoryEntry(Module& m, const IncomingName& taken, bool empty) {
    std::string why;
    UseReceiveLine(m);
    const std::string shown = m.options().ReceiveDirectory + "/" + taken.frame->path;
    if (!empty) {
        ReportMessage(m, "Not receiving '%s': a directory holds no data\r\n", shown);
        RefuseIncoming(m, false);
        return;
    }
    if (!MakeTreeDirectory(m, taken.tree, taken.frame->mode, why)) {
        ReportMessage(m, "Not receiving '%s': %s\r\n", shown, why);
        RefuseIncoming(m, true);
        return;
    }
    AnswerEmptyHeader(m, message::kAck);
    AnnounceFile(m, "Receiving", shown, 0, 0);
    ++m.receive.filesTaken;
    ++m.driver.DirectoriesReceived;
    WriteTransferLog(m, 'H', 0, m.options().LinkRate, 0, 0, 0, 0, shown);
}

// A later segment of the file being received in segments: taken only when
// it starts where the last one received ends. The record of that file
// stays while its segments come one after the other; anything else ends it.
bool FollowsSegment(Module& m, const NamesFrame& frame) {
    ReceiveRecord& r = m.receive;
    return r.segmented && r.segmented->framePath == frame.path && r.segmented->totalSize == frame.size &&
           r.segmented->nextOffset == frame.segmentOffset;
}

void StartIncomingState(Module& m) {
    ReceiveRecord& r = m.receive;
    r.received.Clear();
    r.CurrentBlock = r.PreviousBlock = r.LastNakSent = r.LastAckSent = r.LastSeekSent = 0;
    r.FirstMissing = r.HighestBlock = r.RxNakSeekCount = 0;
    r.VerifyMismatch = false;
    r.writeFailed = false;
    r.lastClosedIncomplete = false;
    m.output.RxErrorLineCount = 0;
    m.counters.RxFilePosition = 0;
    r.RxResumeOffset = 0;
    m.batchEnd.BatchEndReceived = false;
    m.reception.sequenceInDoubt = false;
}

}  // namespace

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
    const std::string directory = ShownDirectory(spot);
    std::optional<std::string> numbered = FirstNumberedName(spot.leaf(), [&](const std::string& candidate) {
        return !plat::NameTakenAt(spot.directory(), candidate) && !plat::OtherCaseAt(spot.directory(), candidate);
    });
    UseReceiveLine(m);
    // Nothing has been written to it: closed here, it is never touched,
    // whatever DATA still comes.
    BfClose(r.RxFile);
    if (!numbered || !plat::RenameAt(spot.directory(), spot.leaf(), *numbered)) {
        ReportMessage(m, "Another file is here as '%s' and cannot be kept aside\r\n", path);
        RefuseIncoming(m, false);
        return OtherFile::Refused;
    }
    ReportMessage(m, "Another file is here as '%s': kept as '%s'\r\n", path, directory + *numbered);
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

namespace {

// The incoming file is open (or could not be): the crash-recovery answer,
// and the file becomes the current one.
void StartIncoming(Module& m, IncomingName& taken, IncomingSpot spot, bool isNew) {
    ReceiveRecord& r = m.receive;
    const Settings& s = m.options();
    const auto& incoming = r.IncomingHeader;
    const bool empty = ReadLong(incoming.data(), kHeaderSize) == 0 && ReadWord(incoming.data(), kHeaderBlocks) == 0;
    const std::string destination = spot.shown();
    if (!r.RxFile.isOpen()) {
        std::string why = plat::LastFileError();
        UseReceiveLine(m);
        ReportMessage(m, "Can't open receive file '%s': %s\r\n", destination, why);
        RefuseIncoming(m, empty);
        return;
    }
    // An empty file has nothing to recover, and its sender does not wait
    // for the answer.
    if (s.CrashRecovery && !empty) SendReady(m, isNew ? ReadyType::RecoveryNew : ReadyType::RecoveryRuns);
    r.RxHeader = incoming;
    r.destinationPath = destination;
    r.rxSpot = std::move(spot);
    r.rxName = taken.frame ? taken.frame->path
                           : std::string(reinterpret_cast<const char*>(incoming.data() + kHeaderName));
    r.rxNames = std::move(taken.frame);
    UseReceiveLine(m);
    AnnounceFile(m, "Receiving", destination, r.RxBlockCount(), static_cast<int32_t>(r.RxSize()));
    if (!s.CrashRecovery) ShowFileProgress(m, 0, static_cast<int32_t>(r.RxSize()), 0);
    StartIncomingState(m);
    if (empty) AnswerEmptyHeader(m, message::kAck);
}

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

// A later segment goes into the file its first segment opened, from its
// offset on: no duplicate check (it is this transfer's own file), and crash
// recovery verifies it when the copy reaches past its start.
void OpenLaterSegment(Module& m, IncomingName& taken, uint16_t blockSize, bool empty) {
    ReceiveRecord& r = m.receive;
    const auto offset = static_cast<int64_t>(taken.frame->segmentOffset);
    m.counters.RxStartTick = TicksNow();
    std::optional<IncomingSpot> spot = r.segmented->spot.Duplicate();
    // Only into the very file the chain began: should it be gone or another
    // be there in its place, the segment would make a file with a hole.
    if (spot && plat::IdentityAt(spot->directory(), spot->leaf()) == r.segmented->identity) {
        BfAdopt(m, r.RxFile, plat::OpenFileAt(spot->directory(), spot->leaf(), plat::OF_READWRITE), spot->shown(),
                m.driver.FileBufferSize, blockSize, offset);
    }
    if (!spot || !r.RxFile.isOpen()) {
        BfClose(r.RxFile);
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': the file its earlier segments went into is not there\r\n",
                      taken.frame->path);
        RefuseIncoming(m, empty);
        return;
    }
    r.rxIdentity = r.segmented->identity;
    r.rxWritten = false;
    const bool reachesPast = plat::FileLength(r.RxFile.handle) > offset;
    StartIncoming(m, taken, std::move(*spot), !reachesPast);
}

// A file in segments is whole only as consecutive segments, every one but
// the last full, that add up to the size its names frames give. Why a
// segment cannot be one of those; empty when it can.
std::string SegmentProblem(const NamesFrame& frame, uint32_t size, uint32_t blocks) {
    if (!InSegments(frame, size)) return {};
    const uint64_t end = frame.segmentOffset + size;
    if (size == 0) return "an empty segment";
    if (end > frame.size) return "a segment that reaches past the file's size";
    if (end < frame.size && blocks != kMaxBlockCount) return "a segment before the last that is not full";
    return {};
}

}  // namespace

void OnFileHeader(Module& m) {
    ReceiveRecord& r = m.receive;
    const Settings& s = m.options();
    auto& incoming = r.IncomingHeader;
    incoming.fill(0);
    bool whole = TakePayload(m, incoming.data(), kFileHeaderSize) == 0;
    if (!whole || m.reception.PayloadLength != kFileHeaderSize) {
        UseReceiveLine(m);
        CountRepeatedError(m, error_code::kBadHeader);
        if (whole) {
            // A HEADER is 46 bytes: a frame of another length that passed
            // its CRC is another message whose code was hit on the line (the
            // CRC does not cover the code; a NAK is one bit from a HEADER).
            // It must not close the file coming in, nor ask the remote to
            // start its file over: that throws away a transfer that is
            // going well, and a file already here whole would then be
            // refused as a duplicate.
            ReportMessage(m, "Bad file header length (%u)\r\n", m.reception.PayloadLength);
            return;
        }
        ReportMessage(m, "Bad file header CRC\r\n");
        RequestRestart(m, RestartReason::HeaderDamaged);
        return;
    }
    if (incoming[kHeaderFileNumber] == 1) ShowIncomingTotals(m);
    CloseReceiveFile(m);
    incoming[kHeaderName + 12] = 0;
    std::string name(reinterpret_cast<const char*>(incoming.data()));
    uint16_t blockSize = ReadWord(incoming.data(), kHeaderBlockSize);
    uint32_t blocks = ReadWord(incoming.data(), kHeaderBlocks);
    uint32_t size = ReadLong(incoming.data(), kHeaderSize);
    const bool empty = size == 0 && blocks == 0;
    const uint8_t number = incoming[kHeaderFileNumber];
    if (AnswerRepeatedEmptyHeader(m, number, empty)) {
        DropPendingNames(m);
        return;
    }
    r.refusalPending = false;
    r.refusedFile = number;
    r.refusedHighest = 0;
    const bool setAside = SetAsideForRestart(m, number, empty);
    r.lastHeaderNumber = number;
    if (setAside) {
        DropPendingNames(m);
        return;
    }
    r.restartSent = false;
    std::memcpy(r.RxHeader.data() + kHeaderSize, incoming.data() + kHeaderSize, 4);
    std::string dosLeaf = LastComponent(name);
    // No DOS name is empty or begins with a dot; here such a name would be
    // the directory itself or a hidden configuration file.
    const bool dosNameGood = !dosLeaf.empty() && dosLeaf.front() != '.' && !HasControlCharacter(dosLeaf) &&
                             !HasReorderingMark(dosLeaf);
    IncomingName taken = TakeIncomingName(m, number, size, dosNameGood ? dosLeaf : ShownName(name));
    if (taken.outcome == NameOutcome::AskAgain) {
        RestartForNames(m, empty);
        return;
    }
    // The file coming in segments goes on only with its next segment; a
    // new file ends it. A segment that does not follow is refused below and
    // leaves it as it is.
    const bool laterSegment = taken.frame && taken.frame->segmentOffset != 0;
    if (!laterSegment) AbandonSegmentedFile(m);
    if (taken.outcome == NameOutcome::Refused) {
        RefuseIncoming(m, empty);
        return;
    }
    if (s.BlockUpload) {
        UseReceiveLine(m);
        ReportMessage(m, "Upload request blocked: %s (BlockUpload=0 allows uploads)\r\n",
                      taken.frame ? taken.leaf : ShownName(name));
        RefuseIncoming(m, empty);
        return;
    }
    if (!taken.frame && !dosNameGood) {
        UseReceiveLine(m);
        ReportMessage(m, "Refused file name: '%s'\r\n", ShownName(name));
        RefuseIncoming(m, empty);
        return;
    }
    std::string leaf = taken.leaf;
    // A header whose figures do not agree could make blocks land anywhere.
    if (blockSize == 0 || blockSize > kMaxBlockSize || blocks != BlockCountFor(size, blockSize)) {
        UseReceiveLine(m);
        ReportMessage(m, "Bad file header: %lu bytes in %u blocks of %u\r\n", size, blocks, blockSize);
        RefuseIncoming(m, empty);
        return;
    }
    if (taken.frame && (taken.frame->flags & kNamesFlagDirectory)) {
        TakeDirectoryEntry(m, taken, empty);
        return;
    }
    if (std::string why = taken.frame ? SegmentProblem(*taken.frame, size, blocks) : std::string(); !why.empty()) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': %s\r\n", taken.frame->path, why);
        RefuseIncoming(m, empty);
        return;
    }
    if (laterSegment && !FollowsSegment(m, *taken.frame)) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': a segment at byte %llu that follows none received here\r\n",
                      taken.frame->path, static_cast<unsigned long long>(taken.frame->segmentOffset));
        RefuseIncoming(m, empty);
        return;
    }
    // A later segment goes into the file the first one went into, through
    // the directory handle kept from its walk.
    if (laterSegment) {
        OpenLaterSegment(m, taken, blockSize, empty);
        return;
    }
    std::string why;
    std::optional<IncomingSpot> spot = taken.tree.empty() ? PlaceFlatFile(m, leaf, why) : PlaceTreeFile(m, taken.tree, why);
    if (!spot) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': %s\r\n", taken.frame ? taken.frame->path : leaf, why);
        RefuseIncoming(m, empty);
        return;
    }
    // Only a plain file is ever replaced: what else stands under the name
    // stays, whatever AllowOverwrite says, so the way in is to move it.
    if (const char* what = NotAFile(plat::KindAt(spot->directory(), spot->leaf()))) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': %s of that name is there; only a file is ever replaced (rename or "
                         "remove it to let the file in)\r\n",
                      spot->shown(), what);
        RefuseIncoming(m, empty);
        return;
    }
    if (!plat::NameTakenAt(spot->directory(), spot->leaf())) {
        if (std::optional<std::string> other = plat::OtherCaseAt(spot->directory(), spot->leaf())) {
            if (!BesideCaseVariant(m, *spot, ShownDirectory(*spot) + *other)) {
                RefuseIncoming(m, empty);
                return;
            }
        }
    }
    const std::string destination = spot->shown();
    m.counters.RxStartTick = TicksNow();
    // The checklist compares in upper case; messages show the name as it came.
    std::string checked = leaf;
    // Whether the file is here is asked of the directory it will be opened
    // in: a path could be led elsewhere, and a file missed there would be
    // overwritten here.
    const bool here = plat::FileSizeAt(spot->directory(), spot->leaf()) >= 0;
    std::optional<std::string> conflict =
        here && !s.AllowOverwrite ? std::optional<std::string>(destination) : DupeListCheck(m, checked);
    // An empty file that is here already, empty too, is that very file:
    // taking it again overwrites nothing.
    if (conflict && empty && *conflict == destination && IsEmptyFile(*spot)) conflict.reset();
    // A file this transfer closed incomplete, and kept, announced again:
    // the remote is starting it over. What is here is this transfer's own
    // part of it, not a file to keep from being overwritten.
    if (conflict && *conflict == destination && KeptIncomplete(m, destination)) conflict.reset();
    if (conflict) {
        UseReceiveLine(m);
        // Named with the way to let it in: the person reading this is the
        // one who can change the setting.
        if (*conflict == destination) {
            ReportMessage(m, "Not allowed to overwrite existing file '%s' (AllowOverwrite=1 allows it%s)\r\n",
                          *conflict, s.CrashRecovery ? "; crash recovery then resumes it" : "");
        } else {
            ReportMessage(m, "Not allowed to receive %s again: the dupe list has '%s' (AllowOverwrite=1 allows it)\r\n",
                          taken.frame ? leaf : checked, *conflict);
        }
        RefuseIncoming(m, empty);
        return;
    }
    // A first segment needs a handle of its own on the directory for the
    // segments after it; without one it would be taken as a whole file.
    std::optional<IncomingSpot> chain;
    if (taken.frame && InSegments(*taken.frame, size)) {
        chain = spot->Duplicate();
        if (!chain) {
            UseReceiveLine(m);
            ReportMessage(m, "Not receiving '%s': no file handle left to follow its segments\r\n", taken.frame->path);
            RefuseIncoming(m, empty);
            return;
        }
    }
    const bool isNew = OpenIncomingFile(m, *spot, blockSize, 0);
    if (chain && r.RxFile.isOpen()) {
        r.segmented = ReceiveRecord::SegmentedFile{std::move(*chain), r.rxIdentity, taken.frame->path,
                                                   taken.frame->size, 0};
    }
    StartIncoming(m, taken, std::move(*spot), isNew);
}

}  // namespace zv
