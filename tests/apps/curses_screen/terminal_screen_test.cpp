/*
 * Runs a real TerminalScreen on a pseudo-terminal and checks drawing, key input and the restoring
 * of the terminal. The fixture saves the terminal modes and creates a dialog before a screen is
 * opened; the tests then type bytes on the master side, let the screen read them, and look at the
 * dialog's controls or at the commands its procedure recorded. The ways a program can end are
 * tried in forked children, while the parent reads the terminal's output and compares the modes
 * with the saved ones.
 */
#include "terminal_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "pty_terminal.h"
#include "transfer_loop/termination.h"

namespace zarvane {
namespace {

using ::testing::HasSubstr;
using test::PtyTerminal;

constexpr int kName = 101;
constexpr int kLog = 102;
// The xterm sequence that leaves the alternate screen; seeing it in the output shows that
// full-screen mode was ended.
constexpr char kLeaveFullScreen[] = "\x1b[?1049l";

constexpr plat::ControlTemplate kControls[] = {
    {"Static", "hello", -1, 4, 0, 40, 8, plat::SS_LEFT},
    {"Edit", "", kName, 4, 8, 80, 8, plat::ES_AUTOHSCROLL | plat::WS_TABSTOP},
    {"Button", "&Log", kLog, 4, 16, 40, 8, plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP},
};
constexpr plat::DialogTemplate kDialog{plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_CAPTION, 0, 0, 120, 40,
                                       "Pty-Test", "", 0, kControls};

std::vector<int> commands;
// Records clicks by control id, in order. Escape shows up here as IDCANCEL although the dialog has
// no such button.
intptr_t Recording(plat::HWND, unsigned message, uintptr_t wParam, intptr_t) {
    if (message == plat::WM_COMMAND && plat::CommandCode(wParam) == plat::BN_CLICKED) {
        commands.push_back(plat::CommandId(wParam));
    }
    return message == plat::WM_INITDIALOG || message == plat::WM_COMMAND;
}

// Handed to exit() on purpose; reachable, so no leak checker minds.
TerminalScreen* leftOpen = nullptr;

class TerminalOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        ASSERT_TRUE(pty.ok());
        // Must come before any screen is opened, as these modes are what ExpectModesAsBefore
        // compares with.
        ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
        dialog = plat::CreateDialog(nullptr, kDialog, nullptr, Recording);
    }
    void TearDown() override { plat::DestroyWindow(dialog); }
    std::unique_ptr<TerminalScreen> OpenScreen() {
        std::string error;
        auto screen = TerminalScreen::Open(pty.slavePath(), &error);
        EXPECT_TRUE(screen) << error;
        return screen;
    }
    // Types into the terminal and lets the screen read it.
    void Deliver(TerminalScreen& screen, const std::string& bytes) {
        pty.Type(bytes);
        // Waits until the typed bytes can be read on the screen's side, so HandleInput has
        // something to work on.
        pollfd input{screen.InputFd(), POLLIN, 0};
        ASSERT_EQ(poll(&input, 1, 5000), 1);
        ASSERT_TRUE(screen.HandleInput());
    }
    void ExpectModesAsBefore() {
        termios after{};
        ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
    PtyTerminal pty;
    termios before{};
    plat::HWND dialog = nullptr;
};

TEST_F(TerminalOnPty, DrawsTheWindowsAndLeavesTheTerminalAsItWas) {
    {
        // The inner block ends this screen's life, so the checks after it see what its destructor
        // left behind.
        auto screen = OpenScreen();
        ASSERT_TRUE(screen);
        termios during{};
        tcgetattr(pty.slave(), &during);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw: Ctrl-C is a key";
        screen->RenderNow();
        EXPECT_THAT(pty.ReadUntil("hello"), HasSubstr("Pty-Test"));
        std::string error;
        EXPECT_FALSE(TerminalScreen::Open(pty.slavePath(), &error));
        EXPECT_THAT(error, HasSubstr("open already"));
    }
    EXPECT_THAT(pty.ReadUntil(kLeaveFullScreen), HasSubstr(kLeaveFullScreen));
    ExpectModesAsBefore();

    std::string error;
    EXPECT_FALSE(TerminalScreen::Open("/dev/null", &error));
    EXPECT_THAT(error, HasSubstr("not a terminal"));
}

TEST_F(TerminalOnPty, KeysFromTheTerminalReachTheWindows) {
    auto screen = OpenScreen();
    ASSERT_TRUE(screen);
    int interrupts = 0;
    screen->onInterrupt = [&] { ++interrupts; };
    // The bytes c3 a9 are one character, é, in UTF-8; the edit must hold the same two bytes
    // afterwards.
    Deliver(*screen, "ab\xc3\xa9");
    EXPECT_EQ(plat::GetDlgItemText(dialog, kName), "ab\xc3\xa9");
    Deliver(*screen, "\x1bl");
    EXPECT_EQ(plat::IsDlgButtonChecked(dialog, kLog), plat::BST_CHECKED) << "Escape and a letter: Alt+L";
    // Delivered alone, so no letter follows the Escape in the same read; with one, as just above,
    // it would mean Alt.
    Deliver(*screen, "\x1b");
    Deliver(*screen, "\x03");
    EXPECT_EQ(commands, (std::vector<int>{kLog, plat::IDCANCEL})) << "a lone Escape cancels";
    EXPECT_EQ(interrupts, 1);
}

// Every way a program with a screen on the terminal may end, each in a
// child: the terminal is put back, and the child ends as the case says.
TEST_F(TerminalOnPty, EveryWayOutRestoresTheTerminal) {
    struct Case {
        const char* name;
        bool watchTermination;          // the program handles SIGTERM and SIGHUP
        std::vector<int> signals;       // raised in this order, then exit()
        int endedBy;                    // the signal that ends the child; 0: exit(0)
    };
    const Case cases[] = {
        {"a fatal signal, raised again after the restore", false, {SIGTERM}, SIGTERM},
        {"exit() without closing the screen", false, {}, 0},
        // SIGTERM and SIGHUP only ask the program to end, which then ends
        // its own way; repeats change nothing.
        {"a termination asked for", true, {SIGTERM, SIGHUP, SIGTERM}, 0},
        // Should the grace run out first, the signal ends the program.
        {"a termination whose grace runs out", true, {SIGTERM, SIGALRM}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the leave sequence of the previous case would satisfy ReadUntil at once,
        // whatever this child did.
        pty.ClearOutput();
        // The child inherits the dialog made in SetUp, so its screen has a window to draw.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.watchTermination) WatchTermination();
            auto screen = TerminalScreen::Open(pty.slavePath());
            // The codes 3 and 4 tell the parent which step failed; _exit ends the child without
            // running exit handlers.
            if (!screen) _exit(3);
            screen->RenderNow();
            // In the first case the child dies inside raise and the lines below are not reached.
            // SIGALRM plays the part of the grace running out, and the child must then die of
            // SIGTERM, not of SIGALRM.
            for (int signal : c.signals) raise(signal);
            if (c.watchTermination && TerminationSignal() != SIGTERM) _exit(4);
            // exit() does not destroy local objects, so the screen's destructor does not run; the
            // terminal has to be restored by what happens during exit itself.
            leftOpen = screen.release();
            std::exit(0);
        }
        // Read before waitpid, so a child with much to write cannot block on a full terminal
        // buffer while the parent waits for it.
        EXPECT_THAT(pty.ReadUntil(kLeaveFullScreen), HasSubstr(kLeaveFullScreen));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Death by the signal itself is asked for, not an exit code, so that a parent process can
        // tell what ended the program.
        if (c.endedBy != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        ExpectModesAsBefore();
    }
}

}  // namespace
}  // namespace zarvane
