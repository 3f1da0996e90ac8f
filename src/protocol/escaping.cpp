#include "protocol/escaping.h"

namespace zv {

bool NeedsEscape(uint8_t byte, uint8_t previous, EscapeSet set, bool alt) {
    switch (byte) {
        case kStx:
        case kEsc:
        case kEscapePrefix:
            return true;
        case kCan:
            return previous == kCan;
        default:
            break;
    }
    if (set == EscapeSet::Minimal) return false;
    switch (byte) {
        case kXon:
        case kXoff:
            return true;
        case 0x91:
        case 0x93:
            // In OLD mode these are the escaped forms of XON and XOFF.
            return alt;
        case 0x40:
        case 0xC0:
            return (previous & 0x7F) == kCr;
        case 0x0D:
        case 0x8D:
            return (previous & 0x7F) == 0x40;
        default:
            return false;
    }
}

}  // namespace zv
