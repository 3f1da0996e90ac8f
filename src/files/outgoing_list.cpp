#include "files/outgoing_list.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "host/module.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace zv {

namespace {

// Blocks of at most 4096 bytes, counted in 16 bits.
constexpr uint32_t kLargestSendable = 65535u * 4096u;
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
    bool examined = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;

    bool operator==(const FileIdentity& other) const {
        if (examined != other.examined) return false;
        return examined ? device == other.device && inode == other.inode : path == other.path;
    }
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    identity.path = path;
    struct stat st {};
    if (::stat(identity.path.c_str(), &st) == 0) {
        identity.examined = true;
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
    }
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
    std::vector<plat::FoundFile> found = FilesNamed(name);
    if (found.empty()) {
        UseTransmitLine(m);
        ReportMessage(m, "Warning: No files matching '%s'\r\n", name);
        return;
    }
    std::string directory = SearchDirectory(name);
    OutgoingRecord& list = m.outgoing;
    for (const plat::FoundFile& file : found) {
        if (m.driver.ExitCode != 0) break;
        std::string path = directory + file.name;
        if (file.size > kLargestSendable) {
            UseTransmitLine(m);
            ReportMessage(m, "File too large to send: '%s'\r\n", path);
            continue;
        }
        DosName plain = SplitDosName(LastComponent(file.name));
        std::optional<std::string> wireName = ChooseWireName(list, path, plain);
        if (!wireName) {
            UseTransmitLine(m);
            ReportMessage(m, "No free name to send '%s' under\r\n", path);
            continue;
        }
        std::string ownName = file.name;
        plat::AnsiUpper(ownName);
        if (*wireName != plain.text() || plain.text() != ownName) {
            UseTransmitLine(m);
            ReportMessage(m, "Sending '%s' as %s\r\n", path, *wireName);
        }
        list.entries.push_back(OutgoingEntry{path, *wireName, file.size});
        ++list.OutgoingCount;
        list.OutgoingBytes += file.size;
    }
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
