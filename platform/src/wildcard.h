// DOS wildcard matching for the directory search.
#pragma once

#include <string_view>

namespace plat::detail {

// '*' matches any run of characters (dots included), '?' exactly one
// character, every other character itself without regard to ASCII case.
// A pattern ending in ".*" also matches the names its part before ".*"
// matches: "*.*" matches every name, with or without a dot.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace plat::detail
