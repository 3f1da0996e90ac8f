#include "files/outgoing_list.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/module.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "files/outgoing_capabilities.h"
#include "protocol/extension.h"
#include "protocol/names_frame.h"
#include "transfer/blocks.h"

namespace zv {

namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool FitsDosName(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr(".\"*+,/:;<=>?[\\]|", c) == nullptr;
}

std::string DosPiece(std::string_view text, size_t most) {
    std::string piece;
    for (char c : text.substr(0, most)) piece.push_back(FitsDosName(static_cast<unsigned char>(c)) ? c : '_');
    plat::AnsiUpper(piece);
    return piece;
}

struct DosName {
    std::string base;
    std::string extension;

    std::string text() const { return extension.empty() ? base : base + "." + extension; }
};

DosName SplitDosName(const std::string& name) {
    size_t dot = name.rfind('.');
    // A leading dot belongs to the name, it starts no extension.
    if (dot == std::string::npos || dot == 0) dot = name.size();
    std::string_view whole(name);
    DosName dos;
    dos.base = DosPiece(whole.substr(0, dot), kBaseLength);
    if (dot < name.size()) dos.extension = DosPiece(whole.substr(dot + 1), kExtensionLength);
    if (dos.base.empty()) dos.base = "_";
    return dos;
}

std::string LastComponent(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

// What tells two files apart: the device and inode, or the path when the
// file cannot be examined.
struct FileIdentity {
    std::optional<plat::FileIdentity> examined;
    std::string path;

    bool operator==(const FileIdentity& other) const {
        if (examined.has_value() != other.examined.has_value()) return false;
        return examined ? *examined == *other.examined : path == other.path;
    }
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    identity.path = path;
    plat::PathFacts facts = plat::ExaminePath(path, true);
    if (facts.kind != plat::EntryKind::None) identity.examined = facts.identity;
    return identity;
}

bool NameInUse(const OutgoingRecord& list, const std::string& wireName) {
    for (const OutgoingEntry& entry : list.entries) {
        if (entry.wireName == wireName) return true;
    }
    return false;
}

// The wire name of `path` in this batch: the one it already goes out under
// when the same file is listed, else its plain DOS name or the first
// numbered form no other file uses. nullopt when every form is taken.
std::optional<std::string> ChooseWireName(const OutgoingRecord& list, const std::string& path, const DosName& plain) {
    std::string plainText = plain.text();
    std::optional<FileIdentity> identity;
    bool clash = false;
    for (const OutgoingEntry& entry : list.entries) {
        // Only an entry of the same plain name can be the same file under
        // another path, or can hold the name this file would take.
        if (entry.wireName != plainText && NamePart(entry.path) != plainText) continue;
        if (!identity) identity = IdentityOf(path);
        if (IdentityOf(entry.path) == *identity) return entry.wireName;
        if (entry.wireName == plainText) clash = true;
    }
    if (!clash) return plainText;
    return FirstNumberedName(path, [&](const std::string& candidate) { return !NameInUse(list, candidate); });
}

// The directory the search looks in, as the directory search itself splits
// the pattern: found names joined to it name exactly the files found, even
// when a name holds a character that DirectoryPart treats as a separator.
std::string SearchDirectory(const std::string& pattern) {
    size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

bool HasWildcard(const std::string& name) { return LastComponent(name).find_first_of("*?") != std::string::npos; }

// The size of a file in 64 bits (the directory search saturates at 4 GiB).
uint64_t SizeOf(const std::string& path, uint64_t found) {
    plat::PathFacts facts = plat::ExaminePath(path, true);
    return facts.kind == plat::EntryKind::File ? facts.size : found;
}

// A tree entry the host names as "parent/./tree/path": the entry itself,
// or nothing when it is neither a file nor a directory (a link inside a
// tree is never followed).
std::optional<OutgoingEntry> TreeEntry(const std::string& name, size_t mark) {
    OutgoingEntry entry;
    entry.treePath = name.substr(mark + std::strlen(kTreeMark));
    entry.path = name.substr(0, mark + 1) + entry.treePath;
    if (entry.treePath.empty()) return std::nullopt;
    plat::PathFacts facts = plat::ExaminePath(entry.path, false);
    if (facts.kind == plat::EntryKind::Directory) {
        entry.directory = true;
    } else if (facts.kind == plat::EntryKind::File) {
        entry.size = facts.size;
    } else {
        return std::nullopt;
    }
    return entry;
}

uint8_t WantedCapabilities(const Module& m) { return OfferedCapabilities(m); }

// Why `what` cannot go, given what is in force.
std::string WhyNot(const Module& m, const char* what) {
    if (WantedCapabilities(m) == 0) return std::string(what) + " need the extension, and Extensions=0 turns it off";
    return "the remote does not take " + std::string(what);
}

// What `name` adds: the very file it names, when there is one, else (only
// for a pattern) what the directory search finds.
std::vector<plat::FoundFile> FilesNamed(const std::string& name) {
    if (std::optional<plat::FoundFile> exact = plat::FindExactFile(name)) return {*exact};
    if (!HasWildcard(name)) return {};
    return plat::FindFiles(name, 0);
}

}  // namespace

std::string NumberedDosName(const std::string& name, int number) {
    DosName numbered = SplitDosName(name);
    std::string suffix = "~" + std::to_string(number);
    numbered.base = numbered.base.substr(0, kBaseLength - suffix.size()) + suffix;
    return numbered.text();
}

void AddOutgoing(Module& m, const std::string& name) {
    if (m.driver.ExitCode != 0) return;
    OutgoingRecord& list = m.outgoing;
    std::vector<OutgoingEntry> found;
    size_t mark = name.find(kTreeMark);
    if (mark != std::string::npos) {
        if (std::optional<OutgoingEntry> entry = TreeEntry(name, mark)) found.push_back(*entry);
    } else {
        std::string directory = SearchDirectory(name);
        for (const plat::FoundFile& file : FilesNamed(name)) {
            OutgoingEntry entry;
            entry.path = directory + file.name;
            entry.size = SizeOf(entry.path, file.size);
            found.push_back(std::move(entry));
        }
    }
    if (found.empty()) {
        UseTransmitLine(m);
        ReportMessage(m, "Warning: No files matching '%s'\r\n", name);
        return;
    }
    const uint8_t wanted = WantedCapabilities(m);
    for (OutgoingEntry& entry : found) {
        if (m.driver.ExitCode != 0) break;
        if (!Sendable(m, entry, wanted, UsableBlockSize(m.options().BlockSize))) continue;
        std::string leaf = LastComponent(entry.path);
        DosName plain = SplitDosName(leaf);
        std::optional<std::string> wireName = ChooseWireName(list, entry.path, plain);
        if (!wireName) {
            UseTransmitLine(m);
            ReportMessage(m, "No free name to send '%s' under\r\n", entry.path);
            continue;
        }
        // The name as found, which may hold what DOS takes for a separator.
        std::string ownName = entry.path.substr(entry.path.rfind('/') + 1);
        plat::AnsiUpper(ownName);
        // A tree's entries go by their paths; the DOS name is only a
        // fallback no one reads.
        if (entry.treePath.empty() && (*wireName != plain.text() || plain.text() != ownName)) {
            UseTransmitLine(m);
            ReportMessage(m, "Sending '%s' as %s\r\n", entry.path, *wireName);
        }
        entry.wireName = *wireName;
        list.entries.push_back(std::move(entry));
    }
    CountOutgoing(m, wanted, UsableBlockSize(m.options().BlockSize));
}

bool Sendable(Module& m, const OutgoingEntry& entry, uint8_t capabilities, uint16_t blockSize) {
    if (!entry.treePath.empty() && (capabilities & capability::kTrees) == 0) {
        UseTransmitLine(m);
        ReportMessage(m, "Not sending '%s': %s\r\n", entry.path, WhyNot(m, "directory trees"));
        return false;
    }
    // Its path goes in the names frame, or the entry could only go flat.
    if (entry.treePath.size() > kNamesMaxPath) {
        UseTransmitLine(m);
        ReportMessage(m, "Not sending '%s': its path in the tree is longer than %u bytes\r\n", entry.path,
                      static_cast<unsigned>(kNamesMaxPath));
        return false;
    }
    if (SegmentCount(entry.size, blockSize) > 1 && (capabilities & capability::kSegments) == 0) {
        UseTransmitLine(m);
        ReportMessage(m, "File too large to send: '%s' (more than %lu blocks of %u bytes: %s)\r\n", entry.path,
                      kMaxBlockCount, blockSize, WhyNot(m, "files in segments"));
        return false;
    }
    return true;
}

void CountOutgoing(Module& m, uint8_t capabilities, uint16_t blockSize) {
    OutgoingRecord& list = m.outgoing;
    uint64_t headers = 0;
    uint64_t bytes = 0;
    for (const OutgoingEntry& entry : list.entries) {
        headers += (capabilities & capability::kSegments) ? SegmentCount(entry.size, blockSize) : 1;
        bytes += entry.size;
    }
    list.OutgoingCount = static_cast<uint16_t>(std::min<uint64_t>(headers, 0xFFFF));
    list.OutgoingBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFF));
}

void SettleOutgoingList(Module& m, uint8_t capabilities) {
    OutgoingRecord& list = m.outgoing;
    uint16_t blockSize = UsableBlockSize(m.options().BlockSize);
    std::erase_if(list.entries,
                  [&](const OutgoingEntry& entry) { return !Sendable(m, entry, capabilities, blockSize); });
    CountOutgoing(m, capabilities, blockSize);
}

std::string DirectoryPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NamePart(const std::string& path) { return SplitDosName(LastComponent(path)).text(); }

std::optional<std::string> FirstNumberedName(const std::string& path,
                                             const std::function<bool(const std::string&)>& free) {
    std::string plain = SplitDosName(LastComponent(path)).text();
    for (int number = 1; number <= kLastNumberedForm; ++number) {
        std::string candidate = NumberedDosName(plain, number);
        if (free(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace zv
