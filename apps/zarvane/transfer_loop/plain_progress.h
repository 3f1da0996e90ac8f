// Progress as plain lines on stderr, for runs without a terminal face and
// for terminal programs that log what their external protocol prints: a
// "Sending: NAME" / "Receiving: NAME" line when a file starts, then at most
// once a second "Bytes Sent:" / "Bytes received:" with the bytes done, the
// file's size, the rate and the time left. The figures come from what the
// module shows in its status window.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window.h"

namespace zarvane {

// One direction's file and progress lines, as the status window shows them.
struct FileProgress {
    std::string name;
    int64_t size = 0;
    int64_t done = 0;
    uint32_t cps = 0;
};
// Reads "NAME (N blocks, M bytes)" and "Block N (M bytes...) C cps"; false
// when the lines do not (yet) hold a file in progress.
bool ParseFileProgress(const std::string& fileLine, const std::string& progressLine, FileProgress& progress);
// "Bytes Sent:  12345/ 100000   BPS:11520  ETA 00:07".
std::string BytesLine(const char* label, const FileProgress& progress);

class PlainProgress {
public:
    // Without `progress`, only the module's reports about files are shown.
    explicit PlainProgress(std::FILE* out, bool progress = true) : out_(out), progress_(progress) {}
    // Looks at the windows `host` owns; prints what changed.
    void Show(plat::HWND host);

private:
    struct Direction {
        const char* verb;
        const char* label;
        int fileId;
        int progressId;
        int messageId;
        std::string announced;
        std::string shown;
        std::string noted;
    };
    void Update(plat::HWND window, Direction& direction, bool timeForBytes);
    static void Watch(plat::HWND line);
    static std::vector<std::string> TakeReports(plat::HWND line);
    std::FILE* out_;
    bool progress_;
    std::chrono::steady_clock::time_point last_{};
    Direction sending_{"Sending", "Bytes Sent", 116, 117, 118, {}, {}, {}};
    Direction receiving_{"Receiving", "Bytes received", 112, 113, 114, {}, {}, {}};
};

}  // namespace zarvane
