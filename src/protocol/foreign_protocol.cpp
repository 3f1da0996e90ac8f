#include "protocol/foreign_protocol.h"

#include "host/driver.h"
#include "host/module.h"
#include "ui/output.h"

namespace zv {

namespace {

constexpr uint8_t kZpad = '*';
constexpr uint8_t kZdle = 0x18;
constexpr uint8_t kHexForm = 'B';

bool IsLowerHex(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f'); }

// Whether `b` may stand at `at` in a ZRQINIT or ZRINIT hex header.
bool Fits(uint8_t b, uint8_t at) {
    switch (at) {
        case 0:
        case 1: return b == kZpad;
        case 2: return b == kZdle;
        case 3: return b == kHexForm;
        case 4: return b == '0';
        case 5: return b == '0' || b == '1';
        default: return IsLowerHex(b);
    }
}

}  // namespace

void WatchForeignByte(Module& m, uint8_t byte) {
    ForeignProtocolRecord& f = m.foreign;
    if (f.zarvaneHeard || f.reported) return;
    if (Fits(byte, f.matched)) {
        ++f.matched;
    } else {
        // A third '*' keeps the two before it as the header's start.
        f.matched = byte == kZpad ? (f.matched == 2 ? 2 : 1) : 0;
        return;
    }
    if (f.matched < kForeignHeaderLength) return;
    f.reported = true;
    UseReceiveLine(m);
    ReportMessage(m, "The remote speaks ZMODEM, not Zarvane: run Zarvane at the other end.\r\n");
    RaiseExitCode(m, exit_code::kNoResponse);
}

}  // namespace zv
