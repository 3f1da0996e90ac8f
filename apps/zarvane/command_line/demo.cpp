/*
 * Runs this program against itself over a simulated line. RunDemo lays out a temporary directory
 * with an outbox and inbox for each of two peers, fills the outboxes, and forks a child that
 * becomes the line simulator, handing it two command lines that each run this same binary as one
 * peer. Once the child has ended, each outbox is compared with the opposite inbox. Success takes
 * both a zero status from the simulator and identical files, and only then is the directory
 * removed.
 */
#include "command_line/demo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zarvane {

namespace fs = std::filesystem;

namespace {

fs::path SelfPath() {
    // With an error code passed, a failed read gives an empty path instead of throwing.
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// Installed beside this program, or in the build tree's tools folder.
fs::path FindSimulator() {
    fs::path self = SelfPath().parent_path();
    std::error_code ec;
    // The folder of this program is tried first, so an installed simulator wins over the one in a
    // build tree.
    for (fs::path candidate : {self / "zvlinesim", self / "../../tools/zvlinesim/zvlinesim"}) {
        if (fs::exists(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    }
    return "zvlinesim";   // from PATH
}

// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so each
// one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A new file of random bytes; never one that exists, nor through a link.
bool WriteSample(const fs::path& path, size_t size, std::mt19937& random) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::vector<char> bytes(size);
    for (char& byte : bytes) byte = static_cast<char>(random());
    size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped; an interrupted call is repeated, any other failure ends it short.
    while (done < size) {
        ssize_t n = write(fd, bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write, and an error reported only at closing counts as a failure too.
    return close(fd) == 0 && done == size;
}

// A file that cannot be opened counts as different, which is how one that never arrived is caught.
// Both are read whole into memory, fine for samples of at most 60000 bytes.
bool SameContents(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

// The last "zarvane: ..." line of a peer's log, without its "zarvane: ".
std::string LastResultLine(const fs::path& log) {
    std::ifstream in(log);
    std::string line, last;
    const std::string prefix = "zarvane: ";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
    }
    return last;
}

}  // namespace

// Status 3 comes from the preparations before the fork; from there on the parent returns 0 or 1,
// even when the child could not start the simulator.
int RunDemo(uint32_t bitsPerSecond) {
    // A directory of our own that nobody could have prepared: a fixed name
    // in a shared /tmp could be a link planted to make the demo write
    // elsewhere.
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "zarvane-demo-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the root path must be taken from it
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "zarvane demo: cannot make a directory %s: %s\n", pattern.c_str(), std::strerror(errno));
        return 3;
    }
    fs::path root = pattern;
    // A fixed seed gives the same bytes on every run, while one generator shared by all samples
    // keeps their contents different from each other.
    std::mt19937 random(7);
    const char* sides[] = {"alice", "bob"};
    for (const char* side : sides) {
        // The empty name comes first because it makes the peer's own directory, which the other
        // two need as their parent.
        for (const char* dir : {"", "/outbox", "/inbox"}) {
            std::string path = (root / side).string() + dir;
            if (mkdir(path.c_str(), 0700) != 0) {
                std::fprintf(stderr, "zarvane demo: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
                return 3;
            }
        }
        for (int i = 1; i <= 3; ++i) {
            fs::path sample = root / side / "outbox" / (std::string(side) + std::to_string(i) + ".bin");
            // Sizes grow with the number: 20000, 40000 and 60000 bytes, so 120000 each way.
            if (!WriteSample(sample, 20000 * static_cast<size_t>(i), random)) {
                std::fprintf(stderr, "zarvane demo: cannot write %s: %s\n", sample.c_str(), std::strerror(errno));
                return 3;
            }
        }
    }
    std::string self = SelfPath().string();
    // Alice speaks on this terminal; bob's lines would come mixed in with
    // hers, each side's "File 1 sent OK" and result looking like the
    // other's, so his go to a log of his own.
    const fs::path bobLog = root / "bob" / "zarvane.log";
    auto peer = [&](const char* side, const fs::path& log) {
        fs::path home = root / side;
        // The *.bin pattern is quoted along with its path, so the shell leaves it alone and the
        // peer's send expands it.
        return "exec:" + Quote(self) + " --profile " + Quote((home / "profile").string()) +
               " --rate " + std::to_string(bitsPerSecond) + " send " + Quote((home / "outbox" / "*.bin").string()) +
               " --dir " + Quote((home / "inbox").string()) + " --line stdio" +
               (log.empty() ? "" : " 2>" + Quote(log.string()));
    };
    std::string simulator = FindSimulator().string();
    std::string rate = std::to_string(bitsPerSecond);
    std::string a = peer("alice", {}), b = peer("bob", bobLog);
    std::fprintf(stderr,
                 "zarvane demo: alice and bob exchange 3 files each way at once over a simulated %s bps line\n"
                 "  in %s\n"
                 "  alice's zarvane prints below; bob's writes to bob/zarvane.log there\n",
                 rate.c_str(), root.c_str());
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        // execl returns only on failure and does not search PATH, so the bare name FindSimulator
        // falls back to gets its chance in the execlp below.
        execl(simulator.c_str(), simulator.c_str(), "--rate", rate.c_str(), "--timeout", "900", "--a", a.c_str(),
              "--b", b.c_str(), static_cast<char*>(nullptr));
        execlp("zvlinesim", "zvlinesim", "--rate", rate.c_str(), "--timeout", "900", "--a", a.c_str(), "--b",
               b.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "zarvane demo: cannot run the line simulator zvlinesim\n");
        // _exit skips the exit handlers and stream flushing that the child inherited from the
        // parent.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A simulator ended by a signal has no exit status and is counted as 3, a failure.
    int simulated = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    bool same = true;
    for (auto [from, to] : {std::pair{"alice", "bob"}, std::pair{"bob", "alice"}}) {
        for (const auto& entry : fs::directory_iterator(root / from / "outbox")) {
            // Between two zarvanes the real name goes with the file.
            bool ok = SameContents(entry.path(), root / to / "inbox" / entry.path().filename());
            same = same && ok;
            std::fprintf(stderr, "  %s -> %s: %s %s\n", from, to, entry.path().filename().c_str(),
                         ok ? "identical" : "DIFFERS OR MISSING");
        }
    }
    // Bob's line is shown for information and has no part in the verdict, but it must be read
    // before his log is removed with the directory.
    std::string bobResult = LastResultLine(bobLog);
    std::fprintf(stderr, "  bob's result: %s\n", bobResult.empty() ? "none (see his log)" : bobResult.c_str());
    bool passed = simulated == 0 && same;
    std::fprintf(stderr, "zarvane demo: %s\n", passed ? "every file identical" : "FAILED");
    if (!passed) std::fprintf(stderr, "  kept for a look: %s\n", root.c_str());
    if (passed) {
        fs::remove_all(root, ec);
    }
    return passed ? 0 : 1;
}

}  // namespace zarvane
