// The renderer as a person sees it: the demo program runs in a tmux pane
// and the test reads the pane's text and types into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zarvane {
namespace {

bool TmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A tmux server of its own, reached through a socket in the given directory. The destructor kills
// the server, and with it whatever still runs in the pane.
class TmuxPane {
public:
    explicit TmuxPane(const std::string& directory) : socket_(directory + "/tmux.sock") {}
    ~TmuxPane() { Run("kill-server"); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Runs a tmux command on this pane's own server; its output.
    std::string Run(const std::string& arguments) const {
        // The empty configuration keeps the user's tmux settings from changing the result, -S
        // keeps other tmux servers out of it, and -u makes tmux use UTF-8. Error messages are
        // joined to the output, so a failing command shows up in what the caller compares or
        // prints.
        const std::string command = "tmux -u -f /dev/null -S " + socket_ + " " + arguments + " 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // Prints the visible text of the pane, one line per row.
        std::istringstream text(Run("capture-pane -p -t zv"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Waits a few seconds at most for the pane to show what `shown` wants.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& shown) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Looks at least once, then again after pauses of 20 ms, because the program draws at its
        // own pace.
        do {
            if (shown(Lines())) return true;
            usleep(20000);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // Searches row by row, so text that runs over a row's end is not found.
    bool WaitForText(const std::string& text) const {
        return WaitFor([&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines) {
                if (line.find(text) != std::string::npos) return true;
            }
            return false;
        });
    }
    std::string Screen() const {
        std::string all;
        for (const std::string& line : Lines()) all += line + "\n";
        return all;
    }

private:
    std::string socket_;
};

TEST(TerminalInTmux, APersonSeesTheDialogAndDrivesItWithKeys) {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    zv::test::TempDir dir;
    const std::string result = dir / "result";
    // Declared after the directory and so destroyed first: the server is gone before the directory
    // that holds its socket.
    TmuxPane pane(dir.path());
    // remain-on-exit keeps the pane after the demo ends, so its last state can still be asked for
    // at the end of the test. It is set in the same tmux call that starts the demo.
    pane.Run("new-session -d -s zv -x 100 -y 30 'env LANG=C.UTF-8 " + std::string(ZV_TERMINAL_DEMO) + " " + result +
             "' \\; set-option -t zv remain-on-exit on");

    // 40x11 cells, centred on 100x30.
    ASSERT_TRUE(pane.WaitForText("Terminal Demo")) << pane.Screen();
    std::vector<std::string> lines = pane.Lines();
    // Row 19 is the last one looked at below.
    ASSERT_GT(lines.size(), 19u);
    // (100 - 40) / 2 = 30 blanks at the left and (30 - 11) / 2 = 9 whole rows above, so the frame
    // runs from row 9 to row 19.
    EXPECT_EQ(lines[9], std::string(30, ' ') + "+- Terminal Demo ----------------------+");
    EXPECT_EQ(lines[11], std::string(30, ' ') + "| Name:                                |");
    EXPECT_EQ(lines[13], std::string(30, ' ') + "| [ ] Log         [ Message ]          |");
    EXPECT_EQ(lines[19], std::string(30, ' ') + "+--------------------------------------+");

    // M-l reaches the program as Escape followed by l, so this types the name and then ticks Log
    // by its letter.
    pane.Run("send-keys -t zv ab M-l");
    ASSERT_TRUE(pane.WaitForText("[x] Log")) << pane.Screen();
    EXPECT_TRUE(pane.WaitForText("Name:  ab")) << pane.Screen();

    // 30 columns are fewer than the 40 the dialog needs, so a message takes its place. Growing the
    // window again must bring the dialog back, and the result file shows that name and tick
    // survived.
    pane.Run("resize-window -t zv -x 30 -y 8");
    EXPECT_TRUE(pane.WaitFor([](const std::vector<std::string>& shown) {
        return !shown.empty() && shown[0] == "Terminal too small: need 40x5";
    })) << pane.Screen();
    pane.Run("resize-window -t zv -x 100 -y 30");
    ASSERT_TRUE(pane.WaitForText("Terminal Demo")) << pane.Screen();

    pane.Run("send-keys -t zv M-m");
    ASSERT_TRUE(pane.WaitForText("Proceed?")) << pane.Screen();
    EXPECT_TRUE(pane.WaitForText("[ OK ]  [ Cancel ]")) << pane.Screen();
    // Tab moves from OK to Cancel and Enter presses it, which is the 2 at the end of the result.
    pane.Run("send-keys -t zv Tab Enter");
    // Waits for the text to vanish: a single row that still has it means the box is open.
    ASSERT_TRUE(pane.WaitFor([](const std::vector<std::string>& shown) {
        for (const std::string& line : shown) {
            if (line.find("Proceed?") != std::string::npos) return false;
        }
        return true;
    })) << pane.Screen();

    pane.Run("send-keys -t zv M-o");
    ASSERT_TRUE(pane.WaitFor([&](const std::vector<std::string>&) { return std::filesystem::exists(result); }));
    // Waits a second time because the file exists from the moment it is opened, before its line
    // has been written.
    EXPECT_TRUE(pane.WaitFor([&](const std::vector<std::string>&) { return zv::test::ReadFile(result) == "1 ab 1 2\n"; }))
        << "OK, the name typed, Log checked, the box's Cancel: " << zv::test::ReadFile(result);
    EXPECT_TRUE(pane.WaitFor([&](const std::vector<std::string>&) {
        // The 1 says the pane's program has ended, the 0 that the alternate screen is off.
        return pane.Run("display-message -p -t zv '#{pane_dead} #{alternate_on}'") == "1 0\n";
    })) << "the program ended and left full-screen mode";
}

}  // namespace
}  // namespace zarvane
