// The list of files this side sends, built once at transfer start from the
// host's names (plain names or wildcard patterns).
//
// Each entry keeps the path of the file exactly as found on disk, and the
// DOS name (8.3, upper case, at most 12 characters) it goes out under. Two
// different files of one batch never share a wire name: a later file whose
// name would clash gets a numbered form (LONGNA~1.TXT), and the user is told
// which name each renamed file is sent under. The same file named twice is
// sent twice, under the same name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv {

struct Module;

struct OutgoingEntry {
    std::string path;       // as found on disk
    std::string wireName;   // the DOS name in the HEADER
    uint64_t size = 0;      // bytes when the list was built
    // An entry of a directory tree: its path from the tree's parent, the
    // tree's own name first ("project/src/main.c"); empty for a file sent
    // on its own. Sent only where the remote agreed to trees.
    std::string treePath;
    bool directory = false; // a directory of a tree: it makes the directory and gives its mode
};

struct OutgoingRecord {
    std::vector<OutgoingEntry> entries;   // in sending order
    uint16_t OutgoingCount = 0;           // files in the list
    uint32_t OutgoingBytes = 0;           // their sizes when the list was built (at most 0xFFFFFFFF)
};

// Adds the file `name` names. A name is taken exactly as it is: the file of
// that very name (in that case, a symbolic link followed as the user named
// it), never a case variant beside it. Only a name that names no file and
// holds the wildcards '*' or '?' in its last component is searched as a
// pattern: regular files only, no hidden files, no directories, in name
// order. Nothing when ExitCode is non-zero.
//
// A name holding "/./" is an entry of a directory tree (a file, or a
// directory, sent after what it holds): the part after the mark is the path
// the remote recreates. Tree entries and files of more than 65535 blocks
// need the extension; where it is turned off they are refused here, before
// the transfer (SettleOutgoingList refuses them once the remote turns out
// not to agree).
void AddOutgoing(Module& m, const std::string& name);
// Whether this side can send `entry` to a remote that agreed to
// `capabilities` with files in blocks of `blockSize`; when not, says why.
bool Sendable(Module& m, const OutgoingEntry& entry, uint8_t capabilities, uint16_t blockSize);
// OutgoingCount and OutgoingBytes of the list as it goes to such a remote:
// a file sent in segments is one HEADER, so one file on the wire, a segment.
void CountOutgoing(Module& m, uint8_t capabilities, uint16_t blockSize);
// Once the handshake settled what the remote agreed to and the block size:
// the entries it cannot take leave the list, each with its reason, before
// any file moves, and the counts become those of what is sent.
void SettleOutgoingList(Module& m, uint8_t capabilities);
// The mark in a host's name that starts a tree entry's path.
inline constexpr const char* kTreeMark = "/./";

// The directory part of a path, with its trailing separator ('/', '\' and
// ':' all separate): "/up/" for "/up/a.zip", "" for "a.zip".
std::string DirectoryPart(const std::string& path);
// The DOS form of a path's last component: name cut to 8 characters and
// extension to 3 (split at the last dot), upper case, characters a DOS name
// cannot hold replaced by '_'.
std::string NamePart(const std::string& path);
// The numbered DOS form of a name for a second file that would take it:
// LONGNA~1.TXT for number 1 and LONGNAME.TXT.
std::string NumberedDosName(const std::string& name, int number);
inline constexpr int kLastNumberedForm = 9999;
// The first numbered DOS form of a path's last component (README.TXT:
// README~1.TXT, then README~2.TXT, ...; LONGNAME.TXT: LONGNA~1.TXT) that
// `free` accepts; nullopt when it accepts none up to ~9999.
std::optional<std::string> FirstNumberedName(const std::string& path,
                                             const std::function<bool(const std::string&)>& free);

}  // namespace zv
