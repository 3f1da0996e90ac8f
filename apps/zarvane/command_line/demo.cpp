#include "command_line/demo.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zarvane {

namespace fs = std::filesystem;

namespace {

fs::path SelfPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// Installed beside this program, or in the build tree's tools folder.
fs::path FindSimulator() {
    fs::path self = SelfPath().parent_path();
    std::error_code ec;
    for (fs::path candidate : {self / "zvlinesim", self / "../../tools/zvlinesim/zvlinesim"}) {
        if (fs::exists(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    }
    return "zvlinesim";   // from PATH
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool SameContents(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

}  // namespace

int RunDemo(uint32_t bitsPerSecond) {
    fs::path root = fs::temp_directory_path() / ("zarvane-demo-" + std::to_string(getpid()));
    std::mt19937 random(7);
    const char* sides[] = {"alice", "bob"};
    for (const char* side : sides) {
        fs::create_directories(root / side / "outbox");
        fs::create_directories(root / side / "inbox");
        for (int i = 1; i <= 3; ++i) {
            std::ofstream out(root / side / "outbox" / (std::string(side) + std::to_string(i) + ".bin"),
                              std::ios::binary);
            for (int n = 0; n < 20000 * i; ++n) out.put(static_cast<char>(random()));
        }
    }
    std::string self = SelfPath().string();
    auto peer = [&](const char* side, bool quiet) {
        fs::path home = root / side;
        return "exec:" + Quote(self) + " --profile " + Quote((home / "profile").string()) +
               " --rate " + std::to_string(bitsPerSecond) + (quiet ? " --quiet" : "") + " send " +
               Quote((home / "outbox" / "*.bin").string()) + " --dir " + Quote((home / "inbox").string()) +
               " --line stdio";
    };
    std::string simulator = FindSimulator().string();
    std::string rate = std::to_string(bitsPerSecond);
    std::string a = peer("alice", false), b = peer("bob", true);
    std::fprintf(stderr,
                 "zarvane demo: alice and bob exchange 3 files each way at once over a simulated %s bps line\n"
                 "  in %s (alice's progress is shown)\n",
                 rate.c_str(), root.c_str());
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        execl(simulator.c_str(), simulator.c_str(), "--rate", rate.c_str(), "--timeout", "900", "--a", a.c_str(),
              "--b", b.c_str(), static_cast<char*>(nullptr));
        execlp("zvlinesim", "zvlinesim", "--rate", rate.c_str(), "--timeout", "900", "--a", a.c_str(), "--b",
               b.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "zarvane demo: cannot run the line simulator zvlinesim\n");
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    int simulated = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    bool same = true;
    for (auto [from, to] : {std::pair{"alice", "bob"}, std::pair{"bob", "alice"}}) {
        for (const auto& entry : fs::directory_iterator(root / from / "outbox")) {
            // Names travel as DOS names: upper case.
            std::string wire = entry.path().filename().string();
            for (char& c : wire) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            bool ok = SameContents(entry.path(), root / to / "inbox" / wire);
            same = same && ok;
            std::fprintf(stderr, "  %s -> %s: %s %s\n", from, to, entry.path().filename().c_str(),
                         ok ? "identical" : "DIFFERS OR MISSING");
        }
    }
    bool passed = simulated == 0 && same;
    std::fprintf(stderr, "zarvane demo: %s\n", passed ? "every file identical" : "FAILED");
    if (passed) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return passed ? 0 : 1;
}

}  // namespace zarvane
