// The module's version, as the remote sees it in READY and in the announce
// banner, and as `--version` and the About box say it.
#pragma once

// "Zarvane 1.15": a macro so that each text below is built from this one
// literal.
#define ZV_VERSION_NAME "Zarvane 1.15"

namespace zv {

// The version name and the bytes E1h 42h 34h (a beta mark and "B4" in the
// DOS character set), zero-terminated: 16 bytes.
inline constexpr char kVersionText[16] = ZV_VERSION_NAME "\xE1\x42\x34";
static_assert(sizeof kVersionText == 16 && kVersionText[15] == '\0');
// The same as the About box shows it, in UTF-8.
inline constexpr const char* kVersionShown = ZV_VERSION_NAME "\xC3\x9F" "B4";
inline constexpr const char* kBuildDateText = "Mar 12 1995";

}  // namespace zv
