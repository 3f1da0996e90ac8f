/*
 * Reads and updates settings in INI files, loading the whole file afresh on each call. A read
 * parses the bytes and looks up the trimmed section and key. A write drops the entries that cannot
 * be stored, then holds one process-wide lock while it reads, edits and replaces the file. Reads
 * take no lock: replacement is by rename, so they open either the old file or the new one.
 */
#include "platform/profile.h"

#include <mutex>

#include "ini_document.h"
#include "profile_file.h"

namespace plat {

namespace {

// Two threads updating different keys of one file must not lose either
// update between reading the file and renaming the new one into place.
std::mutex writeMutex;

}  // namespace

std::optional<std::string> GetPrivateProfileString(const std::string& section, const std::string& key,
                                                   const std::string& file) {
    detail::FileContent content = detail::ReadProfileFile(file);
    if (content.status != detail::ReadStatus::Ok) return std::nullopt;
    return detail::IniDocument(content.bytes).Get(detail::TrimBlanks(section), detail::TrimBlanks(key));
}

// The fallback covers only a value that cannot be found or read. Text without leading digits gives
// 0, and "12ab" gives 12.
uint32_t GetPrivateProfileInt(const std::string& section, const std::string& key, uint32_t fallback,
                              const std::string& file) {
    std::optional<std::string> value = GetPrivateProfileString(section, key, file);
    if (!value) return fallback;
    size_t i = 0;
    while (i < value->size() && ((*value)[i] == ' ' || (*value)[i] == '\t')) ++i;
    bool negative = i < value->size() && (*value)[i] == '-';
    if (negative) ++i;
    uint32_t number = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        number = number * 10u + static_cast<uint32_t>((*value)[i] - '0');
    }
    // Unsigned arithmetic wraps modulo 2^32: "-1" returns 4294967295 and "4294967296" returns 0.
    return negative ? 0u - number : number;
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
    return WritePrivateProfileStrings(section, {{key, value}}, file);
}

// False does not mean nothing was written: refused entries make the result false while the others
// are still stored.
bool WritePrivateProfileStrings(const std::string& section, const std::vector<ProfileEntry>& entries,
                                const std::string& file) {
    std::string_view sectionName = detail::TrimBlanks(section);
    if (!detail::IsWritableSection(sectionName)) return false;
    bool all = true;
    std::vector<const ProfileEntry*> writable;
    for (const ProfileEntry& entry : entries) {
        if (detail::IsWritableKey(detail::TrimBlanks(entry.key)) && detail::IsWritableValue(entry.value)) {
            writable.push_back(&entry);
        } else {
            all = false;
        }
    }
    if (writable.empty()) return all;

    std::lock_guard lock(writeMutex);
    const std::string& path = file;
    detail::FileContent content = detail::ReadProfileFile(path);
    // A missing file goes on as an empty document and gets created. An unreadable one must stop
    // here, or the replacement would discard its contents.
    if (content.status == detail::ReadStatus::Unreadable) return false;
    detail::IniDocument document(content.bytes);
    // Keys that already hold their value are left alone, and a file that
    // would not change is not written: a write costs a rename and two fsyncs.
    bool changed = false;
    for (const ProfileEntry* entry : writable) {
        std::string_view key = detail::TrimBlanks(entry->key);
        // Get returns a trimmed value, so the new one is trimmed to compare. An absent key equals
        // nothing, not even an empty value, and is therefore added.
        if (document.Get(sectionName, key) == detail::TrimBlanks(entry->value)) continue;
        document.Set(sectionName, key, entry->value);
        changed = true;
    }
    if (!changed) return all;
    return detail::ReplaceFileAtomically(path, document.Serialize()) && all;
}

}  // namespace plat
