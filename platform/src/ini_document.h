// The line model of an INI file. Reads and writes both go through Locate(),
// so a value written is always the one read back, and lines a write does not
// touch keep their exact bytes (line endings included).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::detail {

enum class IniLineKind { Other, Section, Key };

struct IniLineInfo {
    IniLineKind kind = IniLineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
    size_t valueStart = 0;   // where the trimmed value begins in the line
};

// Comments, blank lines and anything unrecognised are Other.
IniLineInfo ClassifyIniLine(std::string_view text);

std::string_view TrimBlanks(std::string_view text);

// Names and values that would read back differently, or split into extra
// lines, cannot be written. Names are taken as already trimmed.
bool IsWritableSection(std::string_view name);
bool IsWritableKey(std::string_view name);
bool IsWritableValue(std::string_view value);

class IniDocument {
public:
    explicit IniDocument(std::string_view content);

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    std::string Serialize() const;

private:
    struct Line {
        std::string text;    // without the line ending
        std::string ending;  // "\n", "\r\n"; for a last line without a LF, "\r" or ""
    };
    struct Location {
        std::optional<size_t> header;  // the first header of the section
        std::optional<size_t> key;     // the first line of the key within it
        size_t lastKey = 0;            // the section's last key line, else its header
    };

    Location Locate(std::string_view section, std::string_view key) const;
    std::string PreferredEnding() const;
    void TerminateLastLine();

    std::vector<Line> lines_;
};

}  // namespace plat::detail
