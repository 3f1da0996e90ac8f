#include "wildcard.h"

#include "path_resolve.h"

namespace plat::detail {

namespace {

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Greedy scan that only ever backtracks to the latest '*': linear in
    // practice and never exponential, whatever a peer sends as a pattern.
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    // An extension of "*" takes names without one too, as DOS users expect:
    // "*.*" is every name, "README.*" finds README.
    if (pattern.ends_with(".*") && MatchesPattern(pattern.substr(0, pattern.size() - 2), name)) return true;
    return MatchesPattern(pattern, name);
}

}  // namespace plat::detail
