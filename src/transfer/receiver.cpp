#include "transfer/receiver.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "host/host_records.h"
#include "host/module.h"
#include "link/tick_clock.h"
#include "platform/file_error.h"
#include "platform/beneath.h"
#include "platform/files.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/handshake.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/acknowledgement.h"
#include "transfer/empty_headers.h"
#include "transfer/incoming_file.h"
#include "transfer/name_checks.h"
#include "transfer/real_names.h"
#include "transfer/restart_request.h"
#include "transfer/tree_entry.h"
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

namespace {

template <typename... Args>
void Refuse(Module& m, bool empty, std::string_view format, const Args&... args) {
    UseReceiveLine(m);
    ReportMessage(m, format, args...);
    RefuseIncoming(m, empty);
}

// What a HEADER announces.
struct Announced {
    std::string dosName;     // its DOS name as it came
    uint8_t number = 0;      // its file number
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    uint32_t size = 0;       // bytes
    bool empty = false;      // no byte and no block: nothing follows the HEADER
};

// Takes the HEADER into IncomingHeader: false, reported, when it is damaged.
bool TakeHeader(Module& m) {
    auto& incoming = m.receive.IncomingHeader;
    incoming.fill(0);
    bool whole = TakePayload(m, incoming.data(), kFileHeaderSize) == 0;
    if (whole && m.reception.PayloadLength == kFileHeaderSize) return true;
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
        return false;
    }
    ReportMessage(m, "Bad file header CRC\r\n");
    RequestRestart(m, RestartReason::HeaderDamaged);
    return false;
}

Announced ReadAnnounced(std::array<uint8_t, kFileHeaderSize>& incoming) {
    incoming[kHeaderName + 12] = 0;
    Announced file;
    file.dosName = reinterpret_cast<const char*>(incoming.data() + kHeaderName);
    file.number = incoming[kHeaderFileNumber];
    file.blockSize = ReadWord(incoming.data(), kHeaderBlockSize);
    file.blocks = ReadWord(incoming.data(), kHeaderBlocks);
    file.size = ReadLong(incoming.data(), kHeaderSize);
    file.empty = file.size == 0 && file.blocks == 0;
    return file;
}

// A HEADER dealt with before it is named: an empty one sent again is
// answered as it was, and one that comes while a RESTART of ours is on its
// way is set aside. True when nothing more is done with it.
bool HandledBeforeNaming(Module& m, const Announced& file) {
    ReceiveRecord& r = m.receive;
    r.cutAnswer = {};
    if (AnswerRepeatedEmptyHeader(m, file.number, file.empty)) {
        DropPendingNames(m);
        return true;
    }
    r.refusalPending = false;
    r.refusedFile = file.number;
    r.refusedHighest = 0;
    const bool setAside = SetAsideForRestart(m, file.number, file.empty);
    r.lastHeaderNumber = file.number;
    if (setAside) {
        DropPendingNames(m);
        return true;
    }
    r.restartSent = false;
    // Its size, so that a refusal accounts the bytes not transferred.
    std::memcpy(r.RxHeader.data() + kHeaderSize, r.IncomingHeader.data() + kHeaderSize, 4);
    return false;
}

// The DOS name's last component when a file may be received under it; only
// the last component counts, so a file can never land outside the receive
// directory. No DOS name is empty or begins with a dot; here such a name
// would be the directory itself or a hidden configuration file.
std::optional<std::string> GoodDosLeaf(const std::string& name) {
    size_t cut = name.find_last_of("/\\:");
    std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    if (leaf.empty() || leaf.front() == '.' || HasControlCharacter(leaf) || HasReorderingMark(leaf)) return std::nullopt;
    return leaf;
}

// False, reported and refused, when the file may not be taken wherever it
// would go: its name was refused, uploads are blocked, its DOS name is
// unfit, or its figures do not agree.
bool MayTake(Module& m, const Announced& file, const IncomingName& taken, bool dosNameGood) {
    if (taken.outcome == NameOutcome::Refused) {
        RefuseIncoming(m, file.empty);
        return false;
    }
    if (m.options().BlockUpload) {
        Refuse(m, file.empty, "Upload request blocked: %s (BlockUpload=0 allows uploads)\r\n",
               taken.frame ? taken.leaf : ShownName(file.dosName));
        return false;
    }
    if (!taken.frame && !dosNameGood) {
        Refuse(m, file.empty, "Refused file name: '%s'\r\n", ShownName(file.dosName));
        return false;
    }
    // A header whose figures do not agree could make blocks land anywhere.
    if (file.blockSize == 0 || file.blockSize > kMaxBlockSize || file.blocks != BlockCountFor(file.size, file.blockSize)) {
        Refuse(m, file.empty, "Bad file header: %lu bytes in %u blocks of %u\r\n", file.size, file.blocks,
               file.blockSize);
        return false;
    }
    return true;
}

// A directory entry of a tree: the directory is made (if missing) and gets
// its mode; it counts as a directory received, not as a file. It is
// answered as an empty file is.
void TakeDirectoryEntry(Module& m, const IncomingName& taken, bool empty) {
    std::string why;
    UseReceiveLine(m);
    const std::string shown = JoinPath(m.options().ReceiveDirectory, {taken.frame->path});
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

// A later segment of the file being received in segments: taken only when
// it starts where the last one received ends. The record of that file
// stays while its segments come one after the other; anything else ends it.
bool FollowsSegment(Module& m, const NamesFrame& frame) {
    ReceiveRecord& r = m.receive;
    if (!r.segmented || r.segmented->framePath != frame.path || r.segmented->totalSize != frame.size) return false;
    const ReceiveRecord::SegmentedFile& chain = *r.segmented;
    if (chain.nextOffset == frame.segmentOffset) return true;
    // A part cut short may come again from the start of any of its blocks
    // that arrived (the sender starts it over after a read failure).
    return chain.cut && chain.cutBlockSize != 0 && frame.segmentOffset >= chain.cutStart &&
           frame.segmentOffset < chain.nextOffset && (frame.segmentOffset - chain.cutStart) % chain.cutBlockSize == 0;
}

// False, reported and refused, when the HEADER is a segment that cannot be
// part of a whole file, or a later one that follows none received here.
bool SegmentFits(Module& m, const Announced& file, const IncomingName& taken, bool laterSegment) {
    if (!taken.frame) return true;
    if (std::string why = SegmentProblem(*taken.frame, file.size, file.blocks); !why.empty()) {
        Refuse(m, file.empty, "Not receiving '%s': %s\r\n", taken.frame->path, why);
        return false;
    }
    if (laterSegment && !FollowsSegment(m, *taken.frame)) {
        Refuse(m, file.empty, "Not receiving '%s': a segment at byte %llu that follows none received here\r\n",
               taken.frame->path, static_cast<unsigned long long>(taken.frame->segmentOffset));
        return false;
    }
    return true;
}

void StartIncomingState(Module& m) {
    ReceiveRecord& r = m.receive;
    r.received.Clear();
    r.CurrentBlock = r.PreviousBlock = r.LastNakSent = r.LastAckSent = r.LastSeekSent = 0;
    r.FirstMissing = r.HighestBlock = r.RxNakSeekCount = 0;
    r.heldAck = {};
    r.inOrderAtMs.reset();
    r.VerifyMismatch = false;
    r.writeFailed = false;
    r.lastClosedIncomplete = false;
    m.output.RxErrorLineCount = 0;
    m.counters.RxFilePosition = 0;
    r.RxResumeOffset = 0;
    m.batchEnd.BatchEndReceived = false;
    m.reception.sequenceInDoubt = false;
}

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
        Refuse(m, empty, "Can't open receive file '%s': %s\r\n", destination, why);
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

// A later segment goes into the file its first segment opened, from its
// offset on, through the directory handle kept from its walk: no duplicate
// check (it is this transfer's own file), and crash recovery verifies it
// when the copy reaches past its start.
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
        Refuse(m, empty, "Not receiving '%s': the file its earlier segments went into is not there\r\n",
               taken.frame->path);
        return;
    }
    r.rxIdentity = r.segmented->identity;
    r.rxWritten = false;
    r.segmented->cut = false;
    const bool reachesPast = plat::FileLength(r.RxFile.handle) > offset;
    StartIncoming(m, taken, std::move(*spot), !reachesPast);
}

// A file, or the first segment of one: placed, checked, opened and made
// the current one.
void OpenNewFile(Module& m, const Announced& file, IncomingName& taken) {
    ReceiveRecord& r = m.receive;
    std::optional<IncomingSpot> spot = PlaceIncomingFile(m, taken);
    if (!spot) {
        RefuseIncoming(m, file.empty);
        return;
    }
    m.counters.RxStartTick = TicksNow();
    if (!MayWriteAt(m, *spot, taken, file.empty)) {
        RefuseIncoming(m, file.empty);
        return;
    }
    // A first segment needs a handle of its own on the directory for the
    // segments after it; without one it would be taken as a whole file.
    std::optional<IncomingSpot> chain;
    if (taken.frame && InSegments(*taken.frame, file.size)) {
        chain = spot->Duplicate();
        if (!chain) {
            Refuse(m, file.empty, "Not receiving '%s': no file handle left to follow its segments\r\n",
                   taken.frame->path);
            return;
        }
    }
    const bool isNew = OpenIncomingFile(m, *spot, file.blockSize, 0);
    if (chain && r.RxFile.isOpen()) {
        r.segmented = ReceiveRecord::SegmentedFile{std::move(*chain), r.rxIdentity, taken.frame->path,
                                                   taken.frame->size, 0};
    }
    StartIncoming(m, taken, std::move(*spot), isNew);
}

}  // namespace

void OnFileHeader(Module& m) {
    ReceiveRecord& r = m.receive;
    if (!TakeHeader(m)) return;
    if (r.IncomingHeader[kHeaderFileNumber] == 1) ShowIncomingTotals(m);
    CloseReceiveFile(m);
    const Announced file = ReadAnnounced(r.IncomingHeader);
    if (HandledBeforeNaming(m, file)) return;
    const std::optional<std::string> dosLeaf = GoodDosLeaf(file.dosName);
    IncomingName taken = TakeIncomingName(m, file.number, file.size, dosLeaf ? *dosLeaf : ShownName(file.dosName));
    if (taken.outcome == NameOutcome::AskAgain) {
        RestartForNames(m, file.empty);
        return;
    }
    // The file coming in segments goes on only with its next segment; a
    // new file ends it. A segment that does not follow is refused below and
    // leaves it as it is.
    if (taken.frame && ResizedFromRemote(m, *taken.frame)) r.remoteResizes = true;
    // A part cut before its first block arrived goes on from byte 0: the
    // file kept for it is this transfer's own still.
    const bool continuesCut = taken.frame && (taken.frame->flags & kNamesFlagResized) && r.segmented &&
                              r.segmented->cut && FollowsSegment(m, *taken.frame);
    const bool laterSegment = taken.frame && (taken.frame->segmentOffset != 0 || continuesCut);
    if (!laterSegment) AbandonSegmentedFile(m);
    if (!MayTake(m, file, taken, dosLeaf.has_value())) return;
    if (taken.frame && (taken.frame->flags & kNamesFlagDirectory)) {
        TakeDirectoryEntry(m, taken, file.empty);
        return;
    }
    if (!SegmentFits(m, file, taken, laterSegment)) return;
    if (laterSegment) OpenLaterSegment(m, taken, file.blockSize, file.empty);
    else OpenNewFile(m, file, taken);
}

}  // namespace zv
