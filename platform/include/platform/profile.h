// Private-profile (INI file) calls.
//
// The file is the one named, exactly: a settings file whose name differs in
// case is another file, never read or written in its place.
//
// The file is a standard INI file: "[section]" lines, "key=value" lines,
// comments starting with ';' or '#', blank lines. Section and key names
// compare without case; values are trimmed of surrounding blanks. A write
// changes only the one key (or appends it, creating the section and the file
// when needed); every other line of the file survives byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// The value of the key, or nullopt when the file, section or key is missing.
std::optional<std::string> GetPrivateProfileString(const std::string& section, const std::string& key,
                                                   const std::string& file);

// Reads the key as the DOS profile call does: optional blanks, an optional
// minus sign, then the leading decimal digits (wrapping modulo 2^32); a
// value without leading digits reads as 0. A missing key yields `fallback`.
uint32_t GetPrivateProfileInt(const std::string& section, const std::string& key, uint32_t fallback,
                              const std::string& file);

// Sets the key to `value`. False when the file cannot be read or written.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);

struct ProfileEntry {
    std::string key;
    std::string value;
};
// Sets several keys of one section in a single write of the file; keys that
// already hold their value are left alone, and an unchanged file is not
// written at all. An entry that cannot be written (a key or value a line
// cannot hold) is left out and makes the answer false; the others are still
// written.
bool WritePrivateProfileStrings(const std::string& section, const std::vector<ProfileEntry>& entries,
                                const std::string& file);

}  // namespace plat
