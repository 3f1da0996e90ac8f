// A disk that fills up under the receiver: its writes fail, it says so and
// skips the file, the sender takes the SKIP and goes on with its next file,
// and the half-written file does not stay behind.
//
// The file-size limit that stands in for the full disk holds for a whole
// process, so the transfer runs in a forked child, which hands back what the
// test looks at as text.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/host_records.h"
#include "protocol/reception.h"
#include "support/frames.h"
#include "support/module_harness.h"
#include "support/two_engine_line.h"
#include "transfer/substitution.h"
#include "transfer/transmitter.h"
#include "transfer/sender_fixture.h"

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs `body` in a child process and returns what it returned, or a line
// saying how the child ended when it did not end normally.
std::string RunInChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report = body();
        for (size_t done = 0; done < report.size();) {
            ssize_t put = write(pipeEnds[1], report.data() + done, report.size() - done);
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "\nchild ended with status " + std::to_string(status);
    return report;
}

// No file of this process may grow past `bytes`; a write that would fails
// instead of killing the process.
void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

size_t FramesSent(const Engine& e, uint8_t code) {
    size_t count = 0;
    for (const DecodedFrame& frame : DecodeFrames(e.host.fromModule)) count += frame.code == code;
    return count;
}

// Windowed, and streaming over a slow answer path: there many blocks are
// already on their way when the disk fills, and each of them fails too;
// still one SKIP goes back, so the next file is not skipped by a late one.
TEST(FullDisk, AFailedWriteIsReportedTheFileSkippedAndTheNextOneArrives) {
    const Bytes big = RandomBytes(300 * 1024, 5);
    const Bytes small = RandomBytes(3000, 6);
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming, 150 ms latency" : "window 8");
        std::string report = RunInChild([&] {
            LineOptions options;
            if (streaming) options.latencyMs = 150;
            TwoEngineLine line(options);
            line.a.KeepErrorLog();
            line.b.KeepErrorLog();
            if (streaming) {
                for (Engine* e : {&line.a, &line.b}) e->SetSetting("DisableAck", "1");
            }
            line.a.Offer("BIG.BIN", big);
            line.a.Offer("SMALL.BIN", small);
            LimitFileSize(64 * 1024);
            line.StartBoth(true, false);
            bool finished = line.Run().finished;
            return "finished " + std::to_string(finished) + "\nSKIPs from B " +
                   std::to_string(FramesSent(line.b, 'K')) + "\nBIG.BIN kept " +
                   std::to_string(line.b.Received("BIG.BIN").has_value()) + "\nSMALL.BIN whole " +
                   std::to_string(line.b.Received("SMALL.BIN") == small) + "\n== B's log\n" + line.b.errorLog() +
                   "== A's log\n" + line.a.errorLog();
        });
        EXPECT_THAT(report, HasSubstr("finished 1\n"));
        EXPECT_THAT(report, HasSubstr("SKIPs from B 1\n"));
        EXPECT_THAT(report, HasSubstr("Disk write failure! ("));
        EXPECT_THAT(report, HasSubstr("BIG.BIN was incomplete!"));
        EXPECT_THAT(report, HasSubstr("File skipped by remote!"));
        EXPECT_THAT(report, HasSubstr("BIG.BIN kept 0\n"));
        EXPECT_THAT(report, HasSubstr("SMALL.BIN whole 1\n"));
        EXPECT_THAT(report, Not(HasSubstr("child ended")));
    }
}

// Unbuffered, so the disk sees each block as it comes: the block it
// refuses is not acknowledged, nor is any after it (the SKIP goes once),
// and the file does not count as received.
TEST(FullDisk, ABlockTheDiskRefusedIsNeverAcknowledged) {
    std::string report = RunInChild([] {
        ModuleHarness h;
        h.Start();
        h.module.options().FileBuffering = 0;
        auto send = [&](const Bytes& bytes) {
            h.host.toModule.insert(h.host.toModule.end(), bytes.begin(), bytes.end());
            ReceivePump(h.module);
        };
        Bytes header(kFileHeaderSize, 0);
        std::memcpy(header.data(), "DISK.BIN", 8);
        WriteLong(header.data(), kHeaderSize, 5 * 1024);
        WriteWord(header.data(), kHeaderBlocks, 5);
        WriteWord(header.data(), kHeaderBlockSize, 1024);
        header[kHeaderFileNumber] = 1;
        LimitFileSize(2048);
        send(Frame('O', header));
        for (uint16_t n = 1; n <= 5; ++n) {
            Bytes payload = {1, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
            payload.insert(payload.end(), kFixedTable.begin(), kFixedTable.end());
            payload.resize(payload.size() + 1024, 'x');
            send(Frame('D', payload));
        }
        send(Frame('C'));
        std::string answers;
        for (const DecodedFrame& frame : DecodeFrames(h.host.fromModule)) {
            if (frame.code == 'A' || frame.code == 'N') answers += static_cast<char>(frame.code) + std::to_string(frame.payload[1]);
            if (frame.code == 'K') answers += 'K';
        }
        return "answers " + answers + "\nreceived " + std::to_string(h.module.driver.FilesReceived) + "\n";
    });
    EXPECT_THAT(report, HasSubstr("answers A1A2K\n"));
    EXPECT_THAT(report, HasSubstr("received 0\n"));
    EXPECT_THAT(report, Not(HasSubstr("child ended")));
}

// The disk refuses only the last flush of the file buffer (the file
// ends a few blocks past where the disk is full). Every block was
// acknowledged while it sat in the buffer; the sender must not then report
// the file sent when the receiver found it incomplete.
TEST(FullDisk, ABlockRefusedAtTheLastFlushIsNotReportedSent) {
    const Bytes big = RandomBytes(64 * 1024 + 3000, 5);
    std::string report = RunInChild([&] {
        TwoEngineLine line;
        line.a.KeepErrorLog();
        line.b.KeepErrorLog();
        line.a.Offer("BIG.BIN", big);
        LimitFileSize(64 * 1024);
        line.StartBoth(true, false);
        bool finished = line.Run().finished;
        return "finished " + std::to_string(finished) + "\nsent " + std::to_string(line.a.module.driver.FilesSent) +
               "\nreceived " + std::to_string(line.b.module.driver.FilesReceived) + "\nsender exit " +
               std::to_string(line.a.exitCode()) + "\n== B's log\n" + line.b.errorLog() + "== A's log\n" +
               line.a.errorLog();
    });
    EXPECT_THAT(report, HasSubstr("finished 1\n"));
    EXPECT_THAT(report, HasSubstr("received 0\n"));
    EXPECT_THAT(report, HasSubstr("sent 0\n")) << report;
    EXPECT_THAT(report, Not(HasSubstr("sender exit 0\n"))) << report;
}

}  // namespace
}  // namespace zv::test
