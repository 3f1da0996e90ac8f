// The one check every name from the remote passes, a real name and each
// component of a tree path alike, and how a refused one is shown.

#include "transfer/name_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

TEST(NameChecks, ANameIsOnePlainEntryOfTheDownloadDirectory) {
    struct Case {
        std::string name;
        NameFault fault;
    };
    const Case cases[] = {
        {"report.txt", NameFault::None},
        {"R\xc3\xa9sum\xc3\xa9 (final) a:b", NameFault::None},
        {"\xf0\x9f\x93\x84 \xe4\xb8\xad", NameFault::None},          // four- and three-byte characters
        {"a\xe2\x80\x8f" "b", NameFault::None},                        // a mark moves no text
        {"a\xe2\x80\xaf" "b", NameFault::None},                        // nor a narrow space
        {std::string(255, 'y'), NameFault::None},
        {"", NameFault::Empty},
        {std::string(256, 'y'), NameFault::TooLong},
        {std::string("a\0b", 3), NameFault::Nul},
        {"a/b", NameFault::NotSingle},
        {"a\\b", NameFault::NotSingle},
        {".", NameFault::DotEntry},
        {"..", NameFault::DotEntry},
        {"\xff", NameFault::NotUtf8},
        {"a\xc0\xaf" "b", NameFault::NotUtf8},                         // overlong '/'
        {"\xe0\x80\xaf", NameFault::NotUtf8},                          // overlong '/' in three bytes
        {"\xc0\xae\xc0\xae", NameFault::NotUtf8},                      // overlong ".."
        {"a\xc0\x80", NameFault::NotUtf8},                             // overlong NUL
        {"\xed\xa0\x80", NameFault::NotUtf8},                          // a surrogate
        {"\xf4\x90\x80\x80", NameFault::NotUtf8},                      // past U+10FFFF
        {"\xf5\x80\x80\x80", NameFault::NotUtf8},
        {"a\x9b" "b", NameFault::NotUtf8},                             // a C1 control, raw
        {"cut\xe2\x80", NameFault::NotUtf8},
        {"a\x1b" "b", NameFault::Control},
        {"a\tb", NameFault::Control},
        {"a\x7f", NameFault::Control},
        {"a\xc2\x9b" "b", NameFault::Control},
        {"a\xc2\x85", NameFault::Control},
        {".a\x1b", NameFault::Control},                                // hidden, and refused whatever hides it
        {"gnp\xe2\x80\xaetxt.exe", NameFault::ReorderedText},
        {"\xe2\x80\xaa", NameFault::ReorderedText},
        {"\xe2\x80\xab", NameFault::ReorderedText},
        {"\xe2\x80\xac", NameFault::ReorderedText},
        {"\xe2\x80\xad", NameFault::ReorderedText},
        {"\xe2\x81\xa6", NameFault::ReorderedText},
        {"\xe2\x81\xa7", NameFault::ReorderedText},
        {"\xe2\x81\xa8", NameFault::ReorderedText},
        {"\xe2\x81\xa9", NameFault::ReorderedText},
        {".\xe2\x80\xae", NameFault::ReorderedText},
        {".bashrc", NameFault::LeadingDot},
        {"..x", NameFault::LeadingDot},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckName(c.name), c.fault) << c.name;
}

TEST(NameChecks, ARefusedNameIsShownEscapedAndCut) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"gnp\xe2\x80\xaetxt.exe", "gnp\\u202Etxt.exe"},
        {"a\x1b[2J\x07", "a\\x1B[2J\\x07"},
        {"a\xc2\x9b" "b", "a\\u009Bb"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"caf\x82", "caf\xc3\xa9"},                                    // a DOS name's byte, as its code page reads it
        // Cut after 64 bytes, at the start of a character, before the
        // escapes are written out: no escape is ever cut in two.
        {std::string(63, 'x') + "\xc3\xa9" "tail", std::string(63, 'x') + "..."},
        {std::string(63, 'x') + "\x1b" "tail", std::string(63, 'x') + "\\x1B..."},
        {std::string(64, 'x'), std::string(64, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace zv
