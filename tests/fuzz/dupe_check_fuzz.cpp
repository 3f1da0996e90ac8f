// Arbitrary duplicate checklists and remote names through the checklist
// reader, with several read buffer sizes and without buffering.
//
// The input is the remote's name, NUL, then the checklist's bytes. The
// answer must not depend on how the file is buffered (a checklist with a
// Ctrl-Z is left out of that comparison: a buffered read goes on past one
// that ends a line, as it always has), and a conflict is either the remote's
// name itself or a file that exists.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "files/dupe_check.h"
#include "host/module.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using namespace zv;

constexpr char kCtrlZ = 26;

struct Reading {
    uint16_t bufferBytes;
    bool buffering;
};

// A window smaller than a line, one that is not a multiple of it, the
// transfer's usual one, and none.
constexpr Reading kReadings[] = {{16, true}, {97, true}, {10240, true}, {10240, false}};

std::optional<std::string> Check(const std::string& list, const std::string& name, Reading reading) {
    // One module for every run: the checklist reader keeps nothing in it
    // but these settings, and making a new one each time is slow.
    static Module m;
    m.options().DupeCheckList = list;
    m.options().FileBuffering = reading.buffering;
    m.driver.FileBufferSize = reading.bufferBytes;
    std::string remoteName = name;
    return DupeCheck(m, list + ".none", remoteName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zv::test::TempDir dir;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    if (nul == std::string_view::npos || nul > 12) return 0;
    std::string name(input.substr(0, nul));
    std::string content(input.substr(nul + 1));
    std::string list = dir / "dupes.lst";
    // A new file each time: rewriting one in place makes the file system
    // flush it at every close, which would slow the run a hundredfold.
    unlink(list.c_str());
    zv::test::WriteFile(list, content);

    std::string upper = name;
    plat::AnsiUpper(upper);
    std::optional<std::string> first = Check(list, name, kReadings[0]);
    if (first && *first != upper && !plat::FileExists(*first)) abort();
    if (content.find(kCtrlZ) != std::string::npos) return 0;
    for (const Reading& reading : kReadings) {
        if (Check(list, name, reading) != first) abort();
    }
    return 0;
}
