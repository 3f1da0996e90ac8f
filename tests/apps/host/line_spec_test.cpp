/*
 * Covers the text a user gives to name a line, from parsing to what is derived from it.
 * ParseLineSpec either yields a LineSpec or fails with a reason, and the later tests feed its
 * result on to RatelessLineName and LineRate. Those two also need to be told about the terminal,
 * which the text alone cannot show for stdio or a descriptor.
 */
#include "lines/line_spec.h"

#include <gtest/gtest.h>

namespace zarvane {
namespace {

using Kind = LineSpec::Kind;

// Fields a form does not use keep their defaults, and these are checked too: empty strings, rate
// 0, fd -1.
struct Good {
    const char* text;
    Kind kind;
    const char* path;
    // 0 means the text named no rate. A written rate of 0 is refused, so the two cannot be
    // confused.
    uint32_t rate;
    const char* host;
    const char* port;
    bool telnet;
    int fd;
};

TEST(LineSpecTest, ParsesEveryForm) {
    // Brackets keep the colons of an IPv6 address apart from the one before the port, and are
    // dropped from the host: "[::1]:2000" gives "::1" and "2000". After exec: the rest is kept
    // whole as the command, spaces included.
    const Good cases[] = {
        {"stdio", Kind::Stdio, "", 0, "", "", false, -1},
        {"fd:7", Kind::Descriptor, "", 0, "", "", false, 7},
        {"exec:ssh host zarvane receive --line stdio", Kind::Exec, "ssh host zarvane receive --line stdio", 0, "", "",
         false, -1},
        {"tcp:example.org:2323", Kind::Connect, "", 0, "example.org", "2323", false, -1},
        {"tcp:[::1]:2000", Kind::Connect, "", 0, "::1", "2000", false, -1},
        // Without a host a listening line is open to this machine only.
        {"listen:5000", Kind::Listen, "", 0, "127.0.0.1", "5000", false, -1},
        {"listen::5000", Kind::Listen, "", 0, "127.0.0.1", "5000", false, -1},
        {"listen:0.0.0.0:5000", Kind::Listen, "", 0, "0.0.0.0", "5000", false, -1},
        {"listen:[::]:5000", Kind::Listen, "", 0, "::", "5000", false, -1},
        {"telnet:bbs.example:23", Kind::Connect, "", 0, "bbs.example", "23", true, -1},
        {"telnet-listen:2323", Kind::Listen, "", 0, "127.0.0.1", "2323", true, -1},
        {"/dev/ttyUSB0", Kind::Device, "/dev/ttyUSB0", 0, "", "", false, -1},
        {"/dev/ttyUSB0:115200", Kind::Device, "/dev/ttyUSB0", 115200, "", "", false, -1},
        // A colon in a device name is part of the name unless digits follow.
        {"/dev/serial/by-path/pci-0:1.0", Kind::Device, "/dev/serial/by-path/pci-0:1.0", 0, "", "", false, -1},
    };
    for (const Good& c : cases) {
        std::string error;
        auto spec = ParseLineSpec(c.text, error);
        // Stops the test on failure, because the checks below dereference the optional.
        ASSERT_TRUE(spec) << c.text << ": " << error;
        EXPECT_EQ(spec->kind, c.kind) << c.text;
        EXPECT_EQ(spec->path, c.path) << c.text;
        EXPECT_EQ(spec->rate, c.rate) << c.text;
        EXPECT_EQ(spec->host, c.host) << c.text;
        EXPECT_EQ(spec->port, c.port) << c.text;
        EXPECT_EQ(spec->telnet, c.telnet) << c.text;
        EXPECT_EQ(spec->fd, c.fd) << c.text;
    }
}

TEST(LineSpecTest, RefusesBadSpecsWithAReason) {
    // An empty host is refused for tcp though listen accepts it, and telnet has no default port,
    // so "telnet:h" fails. 99999 is above the highest port, 65535, and the last rate does not fit
    // 32 bits.
    const char* cases[] = {"",          "com1",       "fd:",         "fd:x",          "fd:-1",  "exec:",
                           "exec:   ",  "tcp:",       "tcp:host",    "tcp:host:",     "tcp::23", "tcp:h:99999",
                           "listen:",   "telnet:h",   "/dev/ttyS0:0", "/dev/ttyS0:99999999999"};
    for (const char* text : cases) {
        // Declared afresh for each text, so a reason left by one case cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(ParseLineSpec(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
}  // namespace zarvane

namespace zarvane {
namespace {

TEST(LineSpecTest, LinesWithoutAModemRateAreNamedAndACommandIsNotShown) {
    struct Case {
        const char* spec;
        // Whether the descriptor behind stdio or fd is a terminal, which decides if it has a rate
        // of its own.
        bool terminal;
        // nullopt means the line has a modem rate and there is nothing to name.
        std::optional<std::string> name;
    };
    // The name puts the brackets back around an IPv6 host, and a listening line shows the address
    // filled in for it. A command gets fixed words instead of its text, since its arguments can
    // hold a password, as in the sshpass case.
    const Case cases[] = {
        {"/dev/ttyS0:115200", false, std::nullopt},
        {"tcp:example.org:2000", false, "tcp:example.org:2000"},
        {"tcp:[::1]:2000", false, "tcp:[::1]:2000"},
        {"telnet:bbs.example:23", false, "telnet:bbs.example:23"},
        {"listen:2000", false, "tcp connection taken on 127.0.0.1:2000"},
        {"exec:sshpass -p secret ssh far", false, "a command's pipes (exec:)"},
        {"stdio", true, std::nullopt},
        {"stdio", false, "stdio, not a terminal"},
        {"fd:5", false, "fd:5, not a terminal"},
        {"fd:5", true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        auto spec = ParseLineSpec(c.spec, error);
        ASSERT_TRUE(spec) << c.spec << ": " << error;
        EXPECT_EQ(RatelessLineName(*spec, c.terminal), c.name) << c.spec;
    }
}

// The speed each kind of line is told: a terminal's own speed, a modem's
// for telnet, the fastest where nothing says one, and --rate over them all.
TEST(LineSpecTest, EachKindOfLineIsToldTheSpeedItHas) {
    constexpr std::optional<uint32_t> kNotGiven;
    struct Case {
        const char* spec;
        std::optional<uint32_t> given;
        // The terminal's own speed, or 0 where the line is no terminal.
        uint32_t terminal;
        uint32_t told;
    };
    // The given rate is taken first, then the speed of the terminal or the one written after the
    // device, and last the default for the kind. So stdio on a 9600 terminal is told 38400 when
    // that is given and 9600 when not, while a device with no written rate falls back to the modem
    // rate, as telnet does.
    const Case cases[] = {
        {"stdio", kNotGiven, 0, kUnsaidLineRate},           // a pipe (ssh, exec: at the other end)
        {"stdio", kNotGiven, 9600, 9600},                   // the port picocom hands over
        {"stdio", 38400, 9600, 38400},
        {"stdio", 115200, 0, 115200},
        {"fd:3", kNotGiven, 0, kUnsaidLineRate},            // a socket
        {"fd:3", kNotGiven, 460800, 460800},
        {"exec:ssh far zarvane", kNotGiven, 0, kUnsaidLineRate},
        {"exec:ssh far zarvane", 2400, 0, 2400},
        {"tcp:example.org:2000", kNotGiven, 0, kUnsaidLineRate},
        {"listen:2000", kNotGiven, 0, kUnsaidLineRate},
        {"listen:2000", 9600, 0, 9600},
        {"telnet:bbs.example:23", kNotGiven, 0, kModemLineRate},
        {"telnet-listen:2323", 2400, 0, 2400},
        {"/dev/ttyS0:9600", kNotGiven, 0, 9600},
        {"/dev/ttyS0", kNotGiven, 0, kModemLineRate},
    };
    for (const Case& c : cases) {
        std::string error;
        auto spec = ParseLineSpec(c.spec, error);
        ASSERT_TRUE(spec) << c.spec << ": " << error;
        // The 0 stands in for a rate not given in the failure text only; LineRate itself receives
        // the optional.
        EXPECT_EQ(LineRate(*spec, c.given, c.terminal), c.told) << c.spec << " given " << c.given.value_or(0);
    }
}

}  // namespace
}  // namespace zarvane
