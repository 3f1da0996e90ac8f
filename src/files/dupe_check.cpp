#include "files/dupe_check.h"

#include "files/buffered_file.h"
#include "host/module.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr int16_t kLineMax = 80;

// The first word of a checklist line.
std::string FirstWord(const std::string& line) {
    std::string word;
    for (char c : line) {
        auto byte = static_cast<uint8_t>(c);
        if (byte <= 0x20 || byte >= 0x80) break;
        word.push_back(c);
    }
    return word;
}

bool IsDirectoryEntry(const std::string& word) {
    return word.front() == '/' || word.front() == '\\' || (word.size() >= 2 && word[1] == ':');
}

// The entry's match for `name` (in upper case; `asSent` as the remote sent
// it), if it is one.
std::optional<std::string> Match(const std::string& word, const std::string& name, const std::string& asSent) {
    if (word.empty()) return std::nullopt;
    // A directory before the date rule: "/a/b" is a path here, not a date.
    if (IsDirectoryEntry(word)) {
        // The very file of the remote's name in the very directory named: a
        // name that differs in case is another file here.
        std::string path = word;
        if (path.back() != '/' && path.back() != '\\') path += '/';
        path += asSent;
        if (plat::FindExactFile(path)) return path;
        return std::nullopt;
    }
    if (word.size() >= 3 && word[2] == '/') return std::nullopt;
    // Names on a line compare without case, as DOS names did.
    std::string upper = word;
    plat::AnsiUpper(upper);
    if (upper == name) return upper;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DupeCheck(Module& m, const std::string& destination, std::string& remoteName) {
    const Settings& s = m.options();
    if (s.AllowOverwrite) return std::nullopt;
    // The very file: one whose name differs in case is another file here.
    if (plat::FindExactFile(destination)) return destination;
    return DupeListCheck(m, remoteName);
}

std::optional<std::string> DupeListCheck(Module& m, std::string& remoteName) {
    const Settings& s = m.options();
    if (s.AllowOverwrite || s.DupeCheckList.empty()) return std::nullopt;
    const std::string asSent = remoteName;
    plat::AnsiUpper(remoteName);
    BufferedFile list;
    BfOpen(m, list, s.DupeCheckList, m.driver.FileBufferSize, 1, kOpenForReading);
    if (!list.isOpen()) {
        UseReceiveLine(m);
        ReportMessage(m, "Can't open dupelist '%s'\r\n", s.DupeCheckList);
        return std::nullopt;
    }
    std::optional<std::string> match;
    std::string line;
    while (!match && BfReadLine(list, line, kLineMax) == 0) match = Match(FirstWord(line), remoteName, asSent);
    BfClose(list);
    return match;
}

}  // namespace zv
