// The plain view beside a real module: two engines on the simulated line,
// each one's status window watched by a PlainProgress as the program does,
// looking once a second of simulated time once they watch (so several
// files may come and go between two looks).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/two_engine_line.h"
#include "views/plain_progress.h"

namespace zarvane {
namespace {

using std::chrono::milliseconds;
using zv::test::LineOptions;
using zv::test::TwoEngineLine;

class PlainViewRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::FILE*& out : out_) {
            out = std::tmpfile();
            ASSERT_NE(out, nullptr);
        }
        line_.a.hostWindow = plat::CreateWindowRecord("Host", "", nullptr, 0);
        line_.b.hostWindow = plat::CreateWindowRecord("Host", "", nullptr, 0);
    }
    void TearDown() override {
        for (std::FILE* out : out_) std::fclose(out);
        plat::DestroyWindow(line_.a.hostWindow);
        plat::DestroyWindow(line_.b.hostWindow);
    }
    // What each side's view printed.
    void Run() {
        PlainProgress sender(out_[0]);
        PlainProgress receiver(out_[1]);
        auto start = PlainProgress::Clock::now();
        int64_t looked = 0;   // 0: not yet
        line_.StartBoth(true, false);
        auto run = line_.RunUntil([&] {
            int64_t now = line_.clock.Elapsed();
            // As the program does, the views look after the first slice,
            // which made the module's windows: from then on they watch.
            if (now - looked >= 1000 || looked == 0) {
                looked = now;
                sender.Show(line_.a.hostWindow, start + milliseconds(now));
                receiver.Show(line_.b.hostWindow, start + milliseconds(now));
            }
            return false;
        });
        EXPECT_TRUE(run.finished);
        sender.Finish();
        receiver.Finish();
        sent_ = Read(out_[0]);
        received_ = Read(out_[1]);
    }
    static std::string Read(std::FILE* out) {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
        return text;
    }
    // `text` holds `parts` in this order.
    static void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
        size_t at = 0;
        for (const std::string& part : parts) {
            size_t found = text.find(part, at);
            ASSERT_NE(found, std::string::npos) << "no '" << part << "' after byte " << at << " of:\n" << text;
            at = found + part.size();
        }
    }
    TwoEngineLine line_{[] {
        LineOptions options;
        options.bitsPerSecond = 115200;
        return options;
    }()};
    std::FILE* out_[2] = {};
    std::string sent_;
    std::string received_;
};

// A small file, an empty one and one whose name is long: each is named, its
// progress shown (the small one's end reported after the next began, within
// one look) and its end reported, on both sides.
TEST_F(PlainViewRun, EveryFileIsNamedShownAndReportedWhateverItsNameOrSize) {
    const std::string longName(120, 'n');
    line_.a.Offer("small.txt", std::vector<uint8_t>(100, 'x'));
    line_.a.Offer("empty.txt", {});
    line_.a.Offer(longName + ".bin", std::vector<uint8_t>(60000, 'y'));
    line_.a.Offer("after.bin", std::vector<uint8_t>(40000, 'z'));
    Run();
    const std::string down = line_.b.downDir() + "/";
    ExpectInOrder(received_, {"Receiving: " + down + "small.txt\n", "File 1 received OK",
                              "Receiving: " + down + "empty.txt\n", "File 2 received OK",
                              "Receiving: " + down + longName + ".bin\n", "Bytes received:", "/     60000",
                              "File 3 received OK", "Receiving: " + down + "after.bin\n", "Bytes received:",
                              "File 4 received OK"});
    ExpectInOrder(sent_, {"Sending: small.txt\n", "File 1 sent OK", "Sending: ",
                          "empty.txt\n", "File 2 sent OK", "Sending: ", longName + ".bin\n", "Bytes Sent:",
                          "File 3 sent OK", "after.bin\n", "Bytes Sent:", "File 4 sent OK"});
}

}  // namespace
}  // namespace zarvane
