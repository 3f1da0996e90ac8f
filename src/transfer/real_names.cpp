#include "transfer/real_names.h"

#include <utility>

#include "files/outgoing_list.h"
#include "platform/beneath.h"
#include "host/module.h"
#include "protocol/extension.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "protocol/reception.h"
#include "transfer/name_checks.h"
#include "transfer/tree_entry.h"
#include "ui/output.h"

namespace zv {

namespace {

// Why a capability the frame uses may not be taken: each is taken only
// where both sides announced it. Empty when it may.
std::string NotAnnounced(const Module& m, uint8_t bit, const std::string& what) {
    if (!(LocalCapabilities(m) & bit)) return "this side takes no " + what;
    if (!RemoteMayUse(m, bit)) return "the remote did not announce " + what;
    return {};
}

// A tree entry or a segment is refused, never taken flat, from a remote
// that did not announce it. Empty when taken.
std::string UnannouncedEntry(const Module& m, const NamesFrame& frame, uint32_t headerSize) {
    if ((frame.flags & kNamesFlagDirectory) && !(frame.flags & kNamesFlagRelativePath)) return "a directory outside a tree";
    if (frame.flags & kNamesFlagRelativePath) {
        if (std::string why = NotAnnounced(m, capability::kTrees, "directory trees"); !why.empty()) return why;
    }
    if (InSegments(frame, headerSize)) return NotAnnounced(m, capability::kSegments, "files in segments");
    return {};
}

// Times in a row a file whose names frame was lost is asked for again.
constexpr uint8_t kNamesAsks = 5;

// The remote sends names frames: it has sent one, or a frame with the CRC
// over its code (it sends those only once the extension is in force on its
// side, and with it the names frame).
bool RemoteSendsNames(const Module& m) {
    return m.receive.namesFramesCome || (m.extension.codeCrcSeen && RemoteMayUse(m, capability::kNames));
}

IncomingName Refused(Module& m, const NamesFrame& frame, const std::string& why) {
    UseReceiveLine(m);
    ReportMessage(m, "Not receiving '%s': %s\r\n", ShownName(frame.path), why);
    return {frame.path, std::nullopt, NameOutcome::Refused, {}};
}

}  // namespace

std::string RealBaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

NamesFrame NamesFrameFor(const OutgoingEntry& file, plat::HFILE handle, uint8_t number, uint64_t totalSize,
                         uint64_t segmentOffset) {
    NamesFrame frame;
    frame.fileNumber = number;
    frame.size = totalSize;
    frame.segmentOffset = segmentOffset;
    int64_t mtime = 0;
    uint32_t mode = 0;
    bool stamped = file.directory ? plat::GetDirectoryStamp(file.path, mtime, mode)
                                  : plat::GetFileStamp(handle, mtime, mode);
    if (stamped) {
        frame.mtime = mtime;
        frame.mode = mode;
    }
    if (!file.treePath.empty()) frame.flags |= kNamesFlagRelativePath;
    if (file.directory) frame.flags |= kNamesFlagDirectory;
    frame.path = ShownRealName(file);
    return frame;
}

std::string ShownRealName(const OutgoingEntry& file) {
    return file.treePath.empty() ? RealBaseName(file.path) : file.treePath;
}

bool SendNamesFrame(Module& m, const NamesFrame& frame) {
    if (!ExtensionInForce(m, capability::kNames)) return false;
    // A name the frame cannot hold goes under its DOS name alone.
    if (frame.path.empty() || frame.path.size() > kNamesMaxPath) return false;
    SendPacket(m, message::kNamesFrame, EncodeNamesFrame(frame));
    return true;
}

void OnNamesFrame(Module& m) {
    ReceiveRecord& r = m.receive;
    uint8_t payload[kNamesMaxPayload];
    r.pendingNames.reset();
    if (TakePayload(m, payload, sizeof payload) != 0) {
        r.namesFrameDamaged = true;
        UseReceiveLine(m);
        ReportMessage(m, "Bad names frame CRC\r\n");
        CountRepeatedError(m, error_code::kBadNamesFrame);
        return;
    }
    r.namesFramesCome = true;
    std::optional<NamesFrame> frame = DecodeNamesFrame({payload, m.reception.PayloadLength});
    if (!frame) {
        // A layout this side does not know: its file comes under its DOS name.
        UseReceiveLine(m);
        ReportMessage(m, "Names frame not understood (version %u, %u bytes)\r\n",
                      m.reception.PayloadLength > 0 ? payload[0] : 0u, m.reception.PayloadLength);
        return;
    }
    r.pendingNames = std::move(frame);
}

void DropPendingNames(Module& m) {
    m.receive.pendingNames.reset();
    m.receive.namesFrameDamaged = false;
}

bool ResizedFromRemote(const Module& m, const NamesFrame& frame) {
    return (frame.flags & kNamesFlagResized) != 0 && RemoteMayUse(m, capability::kResizedBlocks);
}

bool InSegments(const NamesFrame& frame, uint32_t headerSize) {
    return frame.segmentOffset != 0 || frame.size != headerSize;
}

IncomingName TakeIncomingName(Module& m, uint8_t number, uint32_t size, const std::string& dosLeaf) {
    ReceiveRecord& r = m.receive;
    std::optional<NamesFrame> frame = std::move(r.pendingNames);
    r.pendingNames.reset();
    const bool damaged = std::exchange(r.namesFrameDamaged, false);
    if (!frame || frame->fileNumber != number) {
        // Only when one was to come: the remote sends them once both sides
        // are past their hellos, or has sent them before.
        if (!damaged && !ExtensionInForce(m, capability::kNames) && !r.namesFramesCome) return {dosLeaf, std::nullopt, NameOutcome::Taken, {}};
        if (RemoteSendsNames(m)) {
            UseReceiveLine(m);
            // A few times in a row: on a noisy line a names frame is lost
            // often enough that refusing the file at the second loss would
            // lose files; a remote that never sends it is refused soon.
            if (r.namesAskedAgain < kNamesAsks) {
                ++r.namesAskedAgain;
                ReportMessage(m, "The real name of %s did not come: asking for it again\r\n", dosLeaf);
                return {dosLeaf, std::nullopt, NameOutcome::AskAgain, {}};
            }
            ReportMessage(m, "The real name of %s did not come again: not receiving it\r\n", dosLeaf);
            return {dosLeaf, std::nullopt, NameOutcome::Refused, {}};
        }
        UseReceiveLine(m);
        ReportMessage(m, "The real name of %s did not come: receiving it under that name\r\n", dosLeaf);
        return {dosLeaf, std::nullopt, NameOutcome::Taken, {}};
    }
    r.namesAskedAgain = 0;
    if (std::string why = UnannouncedEntry(m, *frame, size); !why.empty()) return Refused(m, *frame, why);
    if (frame->flags & kNamesFlagRelativePath) {
        std::string why;
        std::optional<std::vector<std::string>> components = TreeComponents(m, frame->path, why);
        if (!components) return Refused(m, *frame, why);
        std::string leaf = components->back();
        return {std::move(leaf), std::move(frame), NameOutcome::Taken, std::move(*components)};
    }
    // One name in the download directory: a hidden one is refused as well.
    if (NameFault fault = CheckName(frame->path); fault != NameFault::None) {
        const std::string problem = NameFaultText(fault);
        // A segment under a DOS name would be a file of its own.
        if (InSegments(*frame, size)) return Refused(m, *frame, problem);
        UseReceiveLine(m);
        ReportMessage(m, "Real name '%s' refused (%s): receiving it as %s\r\n", ShownName(frame->path), problem, dosLeaf);
        return {dosLeaf, std::nullopt, NameOutcome::Taken, {}};
    }
    std::string leaf = frame->path;
    return {std::move(leaf), std::move(frame), NameOutcome::Taken, {}};
}

}  // namespace zv
