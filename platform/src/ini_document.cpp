/*
 * Splits INI text into lines, looks up keys, changes single values and joins the lines again.
 * Lines are classified afresh on each search, so no parsed state can go stale after an edit. One
 * search finds the section header, the key and the place for a new key; Set then replaces a value,
 * inserts a line or appends a section, depending on which of them it found.
 */
#include "ini_document.h"

#include "path_resolve.h"

namespace plat::detail {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// The result is a slice of the caller's text, so it lasts only as long as that text does.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A "]" would end the name early: "a]b" would read back as "a".
bool IsWritableSection(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n]") == std::string_view::npos;
}

// A leading ";" or "#" would turn the line into a comment and "[" into a header. With "=" in the
// name, key "a=b" and value 1 would read back as key "a" with value "b=1".
bool IsWritableKey(std::string_view name) {
    if (name.empty() || name.front() == ';' || name.front() == '#' || name.front() == '[') return false;
    return name.find_first_of("\r\n=") == std::string_view::npos;
}

bool IsWritableValue(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

// Name and value are views into the given line and must not be used after that line changes.
IniLineInfo ClassifyIniLine(std::string_view text) {
    IniLineInfo info;
    std::string_view body = TrimBlanks(text);
    if (body.empty() || body.front() == ';' || body.front() == '#') return info;
    if (body.front() == '[') {
        size_t close = body.find(']');
        // An unclosed "[" is neither header nor key, even with "=" in it, so the section above it
        // goes on.
        if (close == std::string_view::npos) return info;
        info.kind = IniLineKind::Section;
        // For "[ Main ] x" the bracket closes at 7, the six characters from 1 are taken and
        // trimmed to "Main", and the rest is ignored.
        info.name = TrimBlanks(body.substr(1, close - 1));
        return info;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return info;
    info.kind = IniLineKind::Key;
    info.name = TrimBlanks(text.substr(0, equals));
    // Counted in the untrimmed line, because Set cuts the stored text at this position. In " key =
    // 5" the "=" is at 5 and the value starts at 7. An empty value leaves it at the line's length.
    size_t start = equals + 1;
    while (start < text.size() && IsBlank(text[start])) ++start;
    info.valueStart = start;
    info.value = TrimBlanks(text.substr(start));
    return info;
}

IniDocument::IniDocument(std::string_view content) {
    size_t pos = 0;
    // Text ending in LF yields no extra empty line, and empty content yields no lines.
    while (pos < content.size()) {
        size_t newline = content.find('\n', pos);
        Line line;
        if (newline == std::string_view::npos) {
            line.text = content.substr(pos);
            pos = content.size();
            // A file cut off between the CR and the LF: the CR still ends
            // the line, and is no part of its value.
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r";
            }
        } else {
            line.text = content.substr(pos, newline - pos);
            line.ending = "\n";
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.ending = "\r\n";
            }
            pos = newline + 1;
        }
        lines_.push_back(std::move(line));
    }
}

// Keys ahead of the first header are never found, and the first copy of a repeated key wins. For
// the lines "[a]", "x=1", "" and "[b]", looking up y in a gives header 0, lastKey 1 and no key, so
// Set inserts y at 2, before the blank line.
IniDocument::Location IniDocument::Locate(std::string_view section, std::string_view key) const {
    Location where;
    for (size_t i = 0; i < lines_.size(); ++i) {
        IniLineInfo info = ClassifyIniLine(lines_[i].text);
        if (info.kind == IniLineKind::Section) {
            // Only the first copy of a section counts, for reads and writes.
            if (where.header) break;
            if (EqualsIgnoreAsciiCase(info.name, section)) {
                where.header = i;
                where.lastKey = i;
            }
        } else if (info.kind == IniLineKind::Key && where.header) {
            where.lastKey = i;
            if (!where.key && EqualsIgnoreAsciiCase(info.name, key)) where.key = i;
        }
    }
    return where;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    Location where = Locate(section, key);
    if (!where.key) return std::nullopt;
    return std::string(ClassifyIniLine(lines_[*where.key].text).value);
}

std::string IniDocument::PreferredEnding() const {
    // A file edited on DOS keeps its CRLFs throughout.
    for (const Line& line : lines_) {
        // The "\r" or missing ending of a cut-off last line is passed over, as it says nothing
        // about the style of the file.
        if (line.ending.ends_with('\n')) return line.ending;
    }
    return "\n";
}

// Must run before anything is put after the last line, or the new line would run on from its text.
void IniDocument::TerminateLastLine() {
    if (lines_.empty()) return;
    std::string& ending = lines_.back().ending;
    if (ending.empty()) ending = PreferredEnding();
    if (ending == "\r") ending = "\r\n";
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // Reads trim the value; blanks kept around it would never read back, and
    // a second write of the same value would add them again.
    value = TrimBlanks(value);
    Location where = Locate(section, key);
    if (where.key) {
        // Keep the key's spelling and spacing; only the value changes.
        std::string& text = lines_[*where.key].text;
        // With "new" as value, "Key =  old" becomes "Key =  new"; blanks that followed the old
        // value are dropped.
        text = text.substr(0, ClassifyIniLine(text).valueStart) + std::string(value);
        return;
    }
    std::string ending = PreferredEnding();
    std::string keyLine = std::string(key) + "=" + std::string(value);
    if (where.header) {
        if (where.lastKey + 1 == lines_.size()) TerminateLastLine();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(where.lastKey + 1), Line{keyLine, ending});
        return;
    }
    TerminateLastLine();
    // One blank line sets the new section apart, unless the document is empty or already ends in a
    // blank line.
    if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) lines_.push_back(Line{"", ending});
    lines_.push_back(Line{"[" + std::string(section) + "]", ending});
    lines_.push_back(Line{keyLine, ending});
}

std::string IniDocument::Serialize() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

}  // namespace plat::detail
