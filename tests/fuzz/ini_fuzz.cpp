// Arbitrary INI text through the reader, and one write into it.
//
// The input is the file's content, then NUL, the section, NUL, the key,
// NUL, the value (missing parts are empty). Every key of the file must read
// the same before and after the write, except the one written, which must
// read back as written; the write must leave every other line of the file
// as it was, byte for byte; and writing the same value again changes
// nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini_document.h"
#include "path_resolve.h"

namespace {

using plat::detail::ClassifyIniLine;
using plat::detail::EqualsIgnoreAsciiCase;
using plat::detail::IniDocument;
using plat::detail::IniLineKind;
using plat::detail::TrimBlanks;

std::vector<std::string_view> SplitAt(std::string_view text, char separator, size_t most) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < most) {
        size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    parts.resize(most);
    return parts;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, newline + 1));
        text.remove_prefix(newline + 1);
    }
    return lines;
}

// The section and key names of the file's key lines, each with the section
// it stands in (a few hundred at most, to keep the run fast).
std::set<std::pair<std::string, std::string>> NamesIn(std::string_view content) {
    std::set<std::pair<std::string, std::string>> names;
    std::string section;
    for (std::string_view line : Lines(content)) {
        if (names.size() >= 256) break;
        if (line.ends_with('\n')) line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        plat::detail::IniLineInfo info = ClassifyIniLine(line);
        if (info.kind == IniLineKind::Section) section = info.name;
        if (info.kind == IniLineKind::Key) names.emplace(section, info.name);
    }
    return names;
}

// A write either changes one line in place or only adds lines (and ends an
// unfinished last line): the old lines must all be there, in order.
void CheckOtherLinesKept(std::string_view before, std::string_view after, bool keyExisted) {
    std::vector<std::string_view> old = Lines(before);
    std::vector<std::string_view> now = Lines(after);
    if (keyExisted) {
        if (old.size() != now.size()) abort();
        int changed = 0;
        for (size_t i = 0; i < old.size(); ++i) changed += old[i] != now[i];
        if (changed > 1) abort();
        return;
    }
    size_t j = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        bool last = i + 1 == old.size();
        // An unfinished last line gets its line end after it.
        while (j < now.size() && (last ? !now[j].starts_with(old[i]) : now[j] != old[i])) ++j;
        if (j == now.size()) abort();
        ++j;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = SplitAt(input, '\0', 4);
    std::string_view content = parts[0];
    std::string_view section = TrimBlanks(parts[1]);
    std::string_view key = TrimBlanks(parts[2]);
    std::string_view value = parts[3];

    IniDocument document(content);
    // Reading alone changes nothing.
    if (document.Serialize() != content) abort();
    auto names = NamesIn(content);
    std::vector<std::optional<std::string>> valuesBefore;
    for (const auto& [s, k] : names) valuesBefore.push_back(document.Get(s, k));

    if (!plat::detail::IsWritableSection(section) || !plat::detail::IsWritableKey(key) ||
        !plat::detail::IsWritableValue(value)) {
        return 0;
    }
    bool keyExisted = document.Get(section, key).has_value();
    document.Set(section, key, value);
    std::string written = document.Serialize();
    CheckOtherLinesKept(content, written, keyExisted);

    IniDocument reread(written);
    if (reread.Get(section, key) != std::string(TrimBlanks(value))) abort();
    size_t i = 0;
    for (const auto& [s, k] : names) {
        bool same = EqualsIgnoreAsciiCase(s, section) && EqualsIgnoreAsciiCase(k, key);
        if (!same && reread.Get(s, k) != valuesBefore[i]) abort();
        ++i;
    }

    reread.Set(section, key, value);
    if (reread.Serialize() != written) abort();
    return 0;
}
