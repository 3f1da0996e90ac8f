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
#include "transfer/name_checks.h"
#include "transfer/real_names.h"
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

void MarkReceived(Module& m, uint16_t block) { m.receive.ReceivedMap[block % kReceivedMapSlots] = block; }

bool IsReceived(const Module& m, uint16_t block) {
    return m.receive.ReceivedMap[block % kReceivedMapSlots] == block;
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

std::string BuildDestinationPath(Module& m, const std::string& name) {
    std::string path = m.options().ReceiveDirectory;
    if (!IsDirectoryPath(path)) return m.options().ReceiveDirectory;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

// The sender of an empty file reports it sent as soon as its HEADER is out
// and goes straight on to the next file: an answer to that HEADER (a SKIP,
// a crash-recovery READY) would reach it there and be taken for the next
// file's, which would then be skipped. So an empty file gets no answer: a
// refusal shows on this side only.
void RefuseIncoming(Module& m, bool empty) {
    if (empty) return;
    SkipIncoming(m, 1);
    m.receive.refusalPending = true;
    m.receive.refusalAnswer = message::kSkip;
}

// File numbers go up by one a file, and a RESTART makes the sender take the
// next one for the file it starts over. A number skipped with no RESTART of
// ours in between means a HEADER never arrived whole: most likely an empty
// file's, which nothing answers and its sender counts sent at once. Ask for
// it: the sender goes back to the empty files nothing answered since and
// sends them, and the files after them, again (one that cannot starts the
// file at hand over, and a file it could not open costs no more than that).
//
// What it sent before the RESTART reached it comes again, so it is set
// aside, unanswered: empty files (taken now, they would be counted twice),
// then the first file with data, where the sender waits for an answer until
// the RESTART arrives. Once that file or the sender's END is here, what
// follows comes after the RESTART. True when this HEADER is set aside.
// While a RESTART of ours is on its way, the HEADER just come is set aside:
// an empty file's silently, the first one with data until its DATA shows
// whether the RESTART was lost (then it goes again). True when set aside.
bool HoldUntilRestart(Module& m, bool empty) {
    ReceiveRecord& r = m.receive;
    if (!r.awaitingRestart) return false;
    if (!empty) {
        r.awaitingRestart = false;
        r.refusalPending = true;
        r.refusalAnswer = message::kRestart;
    }
    return true;
}

bool SetAsideForRestart(Module& m, uint8_t number, bool empty) {
    ReceiveRecord& r = m.receive;
    bool skipped = number != static_cast<uint8_t>(r.lastHeaderNumber + 1) && IsLaterFile(number, r.lastHeaderNumber);
    if (skipped && !r.restartSent) {
        RequestRestart(m, 6);
        r.awaitingRestart = true;
    }
    return HoldUntilRestart(m, empty);
}

bool IsEmptyFile(const std::string& path) {
    plat::HFILE file = plat::_lopen(path, plat::OF_READ | plat::OF_NO_LINK | plat::OF_EXACT_NAME);
    if (file <= 0) return false;
    int32_t size = plat::_llseek(file, 0, plat::SEEK_END_OF_FILE);
    plat::_lclose(file);
    return size == 0;
}

// Where the remote's file goes when another file here has the same name in
// another case: that one is kept, and the incoming file takes the first
// numbered name that no file here has in any case (or the one under which
// this transfer kept its incomplete part). nullopt when none is free.
// Reported, so the user knows where the file went.
std::optional<std::string> BesideCaseVariant(Module& m, const std::string& destination, const std::string& other) {
    std::string directory = destination.substr(0, destination.rfind('/') + 1);
    std::optional<std::string> numbered = FirstNumberedName(destination, [&](const std::string& candidate) {
        std::string path = directory + candidate;
        if (m.receive.keptIncomplete.contains(path)) return true;
        return !plat::NameTaken(path) && !plat::OtherCaseOf(path);
    });
    UseReceiveLine(m);
    if (!numbered) {
        ReportMessage(m, "No free name to receive '%s' under\r\n", destination);
        return std::nullopt;
    }
    ReportMessage(m, "%s is another file here: receiving %s as %s\r\n", other,
                  destination.substr(directory.size()), *numbered);
    return directory + *numbered;
}

// Opens the incoming file for block writes. A new one is created under its
// exact name in the same step that opens it, so nothing planted in the
// meantime (in a directory others may write) is ever written into: such a
// name makes the creation fail. An existing one (overwriting or recovering)
// is opened exactly, never through a link. True when the file is new.
bool OpenIncomingFile(Module& m, const std::string& destination, uint16_t blockSize, const TreeSpot* spot,
                      int64_t origin) {
    ReceiveRecord& r = m.receive;
    const uint16_t buffer = m.driver.FileBufferSize;
    if (spot != nullptr) {
        // In a tree: only through the directory the walk reached.
        if (plat::NameTakenAt(spot->directory(), spot->leaf())) {
            BfAdopt(m, r.RxFile, plat::OpenFileAt(spot->directory(), spot->leaf(), plat::OF_READWRITE), destination,
                    buffer, blockSize, origin);
            return false;
        }
        BfAdopt(m, r.RxFile, plat::CreateNewFileAt(spot->directory(), spot->leaf()), destination, buffer, blockSize,
                origin);
        return true;
    }
    if (plat::NameTaken(destination)) {
        BfOpen(m, r.RxFile, destination, buffer, blockSize, kOpenForReceiving, origin);
        return false;
    }
    BfAdopt(m, r.RxFile, plat::CreateNewFile(destination), destination, buffer, blockSize, origin);
    return true;
}

// A directory entry of a tree: the directory is made (if missing) and gets
// its mode; it counts as an empty file received. An empty HEADER gets no
// answer, so a failure shows on this side only.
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
        return;
    }
    AnnounceFile(m, "Receiving", shown, 0, 0);
    ++m.driver.FilesReceived;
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
    r.ReceivedMap.fill(0);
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

// The END carries no file number, so the HEADERs lost right before it (an
// empty file's: nothing answers it and its sender counts it sent at once)
// show only in the count the remote announced. Asked once for each gap, as
// a number skipped is: the END that follows the files sent again is taken,
// and so is this one should the remote not go back.
bool AskForMissingLastFiles(Module& m) {
    ReceiveRecord& r = m.receive;
    const uint16_t announced = m.handshake.RemoteFilesAnnounced;
    if (announced == 0 || r.restartSent || r.lastHeaderNumber == static_cast<uint8_t>(announced)) return false;
    RequestRestart(m, 6);
    r.endHeld = true;
    return true;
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
    if (r.RxFile.origin != 0 || IsEmptyFile(path) || r.keptIncomplete.contains(path)) return OtherFile::No;
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::optional<std::string> numbered = FirstNumberedName(
        path, [&](const std::string& candidate) { return !plat::ResolveExistingPath(directory + candidate); });
    std::string kept = numbered ? directory + *numbered : std::string();
    UseReceiveLine(m);
    // Nothing has been written to it: closed here, it is never touched,
    // whatever DATA still comes.
    BfClose(r.RxFile);
    if (kept.empty() || !plat::RenameFile(path, kept)) {
        ReportMessage(m, "Another file is here as '%s' and cannot be kept aside\r\n", path);
        RefuseIncoming(m, false);
        return OtherFile::Refused;
    }
    ReportMessage(m, "Another file is here as '%s': kept as '%s'\r\n", path, kept);
    // Made anew in the one step that opens it, as every new incoming file
    // is: a name planted since the rename is never written into.
    BfAdopt(m, r.RxFile, plat::CreateNewFile(path), path, m.driver.FileBufferSize, r.RxBlockSize());
    if (!r.RxFile.isOpen()) {
        ReportMessage(m, "Can't open receive file '%s'\r\n", path);
        RefuseIncoming(m, false);
        return OtherFile::Refused;
    }
    return OtherFile::KeptAside;
}

namespace {

// The incoming file is open (or could not be): the crash-recovery answer,
// and the file becomes the current one.
void StartIncoming(Module& m, IncomingName& taken, const std::string& destination, bool isNew) {
    ReceiveRecord& r = m.receive;
    const Settings& s = m.options();
    const auto& incoming = r.IncomingHeader;
    const bool empty = ReadLong(incoming.data(), kHeaderSize) == 0 && ReadWord(incoming.data(), kHeaderBlocks) == 0;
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
    r.rxName = taken.frame ? taken.frame->path
                           : std::string(reinterpret_cast<const char*>(incoming.data() + kHeaderName));
    r.rxNames = std::move(taken.frame);
    UseReceiveLine(m);
    AnnounceFile(m, "Receiving", destination, r.RxBlockCount(), static_cast<int32_t>(r.RxSize()));
    if (!s.CrashRecovery) ShowFileProgress(m, 0, static_cast<int32_t>(r.RxSize()), 0);
    StartIncomingState(m);
}

// A later segment goes into the file its first segment opened, from its
// offset on: no duplicate check (it is this transfer's own file), and crash
// recovery verifies it when the copy reaches past its start.
void OpenLaterSegment(Module& m, IncomingName& taken, const std::string& destination, uint16_t blockSize,
                      const TreeSpot* spot) {
    ReceiveRecord& r = m.receive;
    const auto offset = static_cast<int64_t>(taken.frame->segmentOffset);
    m.counters.RxStartTick = TicksNow();
    OpenIncomingFile(m, destination, blockSize, spot, offset);
    const bool reachesPast = r.RxFile.isOpen() && plat::FileLength(r.RxFile.handle) > offset;
    StartIncoming(m, taken, destination, !reachesPast);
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
        RequestRestart(m, 5);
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
    const bool dosNameGood = !dosLeaf.empty() && dosLeaf.front() != '.' && !HasControlCharacter(dosLeaf);
    IncomingName taken = TakeIncomingName(m, number, size, dosNameGood ? dosLeaf : ShownName(name));
    if (taken.outcome == NameOutcome::AskAgain) {
        // As for a HEADER missing: the remote starts over from here (an
        // empty file's, unanswered, included) under new numbers.
        RequestRestart(m, kRestartNamesLost);
        r.awaitingRestart = true;
        HoldUntilRestart(m, empty);
        return;
    }
    // The file coming in segments goes on only with its next segment.
    const bool laterSegment = taken.frame && taken.frame->segmentOffset != 0;
    if (!laterSegment || !FollowsSegment(m, *taken.frame)) r.segmented.reset();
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
    if (laterSegment && !r.segmented) {
        UseReceiveLine(m);
        ReportMessage(m, "Not receiving '%s': a segment at byte %llu that follows none received here\r\n",
                      taken.frame->path, static_cast<unsigned long long>(taken.frame->segmentOffset));
        RefuseIncoming(m, empty);
        return;
    }
    // A later segment goes where the first one went: through the tree's
    // directories again, never by a path that could have changed.
    std::vector<std::string> tree = laterSegment ? r.segmented->tree : taken.tree;
    std::optional<TreeSpot> spot;
    std::string destination;
    if (!tree.empty()) {
        std::string why;
        spot = PlaceTreeFile(m, tree, why);
        if (!spot) {
            UseReceiveLine(m);
            ReportMessage(m, "Not receiving '%s': %s\r\n", taken.frame->path, why);
            RefuseIncoming(m, empty);
            return;
        }
        destination = spot->shown();
    } else {
        destination = laterSegment ? r.segmented->destination : BuildDestinationPath(m, leaf);
    }
    if (laterSegment) {
        OpenLaterSegment(m, taken, destination, blockSize, spot ? &*spot : nullptr);
        return;
    }
    if (spot == std::nullopt && !plat::NameTaken(destination)) {
        if (std::optional<std::string> other = plat::OtherCaseOf(destination)) {
            std::optional<std::string> beside = BesideCaseVariant(m, destination, *other);
            if (!beside) {
                RefuseIncoming(m, empty);
                return;
            }
            destination = *beside;
        }
    }
    m.counters.RxStartTick = TicksNow();
    // The checklist compares in upper case; messages show the name as it came.
    std::string checked = leaf;
    std::optional<std::string> conflict = DupeCheck(m, destination, checked);
    // An empty file that is here already, empty too, is that very file:
    // taking it again overwrites nothing.
    if (conflict && empty && *conflict == destination && IsEmptyFile(destination)) conflict.reset();
    // A file this transfer closed incomplete, and kept, announced again:
    // the remote is starting it over. What is here is this transfer's own
    // part of it, not a file to keep from being overwritten.
    if (conflict && *conflict == destination && r.keptIncomplete.contains(destination)) conflict.reset();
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
    const bool isNew = OpenIncomingFile(m, destination, blockSize, spot ? &*spot : nullptr, 0);
    if (taken.frame && InSegments(*taken.frame, size)) {
        r.segmented = ReceiveRecord::SegmentedFile{destination, taken.frame->path, taken.tree, taken.frame->size, 0};
    }
    StartIncoming(m, taken, destination, isNew);
}

}  // namespace zv
