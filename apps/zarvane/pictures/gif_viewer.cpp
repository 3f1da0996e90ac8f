#include "pictures/gif_viewer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "shown_text.h"

namespace zarvane {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kColourTableFlag = 0x80;

constexpr size_t kLongestStem = 200;   // leaves room for "-NNN.view.gif" in a file name
constexpr int kMostCopies = 1000;      // of one picture name in one directory

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The base name of a name from the remote, without its extension, that
// names a plain new entry of the directory it is put in.
std::string SafeStem(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    for (char& c : stem) {
        if (IsControl(c)) c = '_';
    }
    stem.erase(0, stem.find_first_not_of('.'));
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    return stem.empty() ? "picture" : stem;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `bytes` to a new file STEM.view.gif (else STEM-1.view.gif, ...)
// in `directory`; never replaces or follows anything already there. The
// path written, or empty with `error` saying why.
std::string SaveNew(const std::string& directory, const std::string& stem, const std::vector<uint8_t>& bytes,
                    std::string& error) {
    std::filesystem::path dir = directory.empty() ? "." : directory;
    for (int copy = 0; copy < kMostCopies; ++copy) {
        std::string name = stem + (copy == 0 ? "" : "-" + std::to_string(copy)) + ".view.gif";
        std::string path = (dir / name).string();
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = std::strerror(errno);
            return {};
        }
        bool written = WriteAll(fd, bytes);
        int writeError = errno;
        if (close(fd) != 0 && written) {
            written = false;
            writeError = errno;
        }
        if (written) return path;
        error = std::strerror(writeError);
        unlink(path.c_str());
        return {};
    }
    error = "too many pictures of that name";
    return {};
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The viewer program last started, or -1. One desktop per process: a
// remote sending picture after picture gets one window at a time, in every
// transfer this process runs.
pid_t g_viewerRunning = -1;

// Whether the viewer last started is still open; reaps it once it is not.
bool ViewerStillOpen() {
    if (g_viewerRunning < 0) return false;
    pid_t done;
    while ((done = waitpid(g_viewerRunning, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return true;
    g_viewerRunning = -1;
    return false;
}

// Starts `command` with `path` as its last argument, never through a
// shell, in a session of its own (a Ctrl-C meant for the transfer does not
// close the picture). Empty, or why it could not be started.
std::string RunViewer(const std::string& command, const std::string& path) {
    std::vector<std::string> words = SplitWords(command);
    if (words.empty()) return "no program given";
    words.push_back(path);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program's start-up failure comes back through this pipe; a
    // successful exec closes it empty.
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0) return std::strerror(errno);
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(failure[0]);
        close(failure[1]);
        return std::strerror(error);
    }
    if (child == 0) {
        close(failure[0]);
        setsid();
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);   // stdout may be the line itself
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execvp(argv[0], argv.data());
        int error = errno;
        (void)!write(failure[1], &error, sizeof error);
        _exit(127);
    }
    close(failure[1]);
    int error = 0;
    ssize_t n;
    while ((n = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(failure[0]);
    if (n == sizeof error) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::strerror(error);
    }
    g_viewerRunning = child;
    return {};
}

}  // namespace

bool GifViewer::ViewerOpen() { return ViewerStillOpen(); }

void GifViewer::Start(std::string name, std::string directory) {
    name_ = std::move(name);
    directory_ = std::move(directory);
    picture_.clear();
    savedPath_.clear();
    width_ = height_ = 0;
    Expect(Stage::Signature, 6);
    active_ = true;
    ++pictureNumber_;
}

bool GifViewer::Byte(uint8_t byte) {
    if (!active_) return false;
    if (picture_.size() >= options_.maxBytes) {
        Refuse("larger than " + std::to_string(options_.maxBytes) + " bytes");
        return false;
    }
    picture_.push_back(byte);
    if (!Parse(byte)) {
        Refuse("not a valid GIF picture");
        return false;
    }
    if (stage_ == Stage::Complete) Finish();
    return true;
}

void GifViewer::Abandon() {
    active_ = false;
    picture_ = std::vector<uint8_t>();
}

// Takes one more byte of the stream (already kept in `picture_`); false
// when the stream cannot be a GIF picture.
bool GifViewer::Parse(uint8_t byte) {
    if (stage_ == Stage::Signature) {
        size_t at = picture_.size() - 1;
        bool fits = at == 4 ? byte == '7' || byte == '9' : byte == static_cast<uint8_t>("GIF8?a"[at]);
        if (!fits) return false;
    }
    if (--remaining_ > 0) return true;
    switch (stage_) {
    case Stage::Signature:
        Expect(Stage::ScreenDescriptor, 7);
        break;
    case Stage::ScreenDescriptor:
        width_ = picture_[6] | picture_[7] << 8;
        height_ = picture_[8] | picture_[9] << 8;
        ExpectColourTable(picture_[10], Stage::GlobalColourTable, Stage::BlockIntroducer);
        break;
    case Stage::GlobalColourTable:
        Expect(Stage::BlockIntroducer, 1);
        break;
    case Stage::BlockIntroducer:
        if (byte == kExtensionIntroducer) {
            Expect(Stage::ExtensionLabel, 1);
        } else if (byte == kImageSeparator) {
            Expect(Stage::ImageDescriptor, 9);
        } else if (byte == kTrailer) {
            stage_ = Stage::Complete;
        } else {
            return false;
        }
        break;
    case Stage::ExtensionLabel:
        Expect(Stage::SubBlockSize, 1);
        break;
    case Stage::ImageDescriptor:   // its last byte holds the flags
        ExpectColourTable(byte, Stage::LocalColourTable, Stage::LzwCodeSize);
        break;
    case Stage::LocalColourTable:
        Expect(Stage::LzwCodeSize, 1);
        break;
    case Stage::LzwCodeSize:
        Expect(Stage::SubBlockSize, 1);
        break;
    case Stage::SubBlockSize:
        if (byte == 0) {
            Expect(Stage::BlockIntroducer, 1);   // the block terminator
        } else {
            Expect(Stage::SubBlockData, byte);
        }
        break;
    case Stage::SubBlockData:
        Expect(Stage::SubBlockSize, 1);
        break;
    case Stage::Complete:
        break;
    }
    return true;
}

void GifViewer::Expect(Stage stage, size_t bytes) {
    stage_ = stage;
    remaining_ = bytes;
}

// A colour table of 2^(n+1) RGB entries follows when the flags say so.
void GifViewer::ExpectColourTable(uint8_t flags, Stage table, Stage after) {
    if (flags & kColourTableFlag) {
        Expect(table, 3u << ((flags & 7) + 1));
    } else {
        Expect(after, 1);
    }
}

void GifViewer::Finish() {
    std::string error;
    savedPath_ = SaveNew(directory_, SafeStem(name_), picture_, error);
    if (savedPath_.empty()) {
        Refuse("cannot save it in " + directory_ + ": " + error);
        return;
    }
    active_ = false;   // the bytes stay for a window that shows them
    std::string viewed = "Viewed " + ShownText(name_) + ": " + std::to_string(width_) + " x " +
                         std::to_string(height_) + ", saved as " +
                         std::filesystem::path(savedPath_).filename().string();
    if (options_.command.empty()) {
        Report(viewed);
        return;
    }
    // The picture is kept either way; only the window waits or is spared.
    if (ViewerStillOpen()) {
        Report(viewed + " (not opened: the viewer is still open)");
        return;
    }
    if (opened_ >= options_.maxOpened) {
        Report(viewed + " (not opened: " + std::to_string(opened_) + " opened in this transfer already)");
        return;
    }
    Report(viewed);
    std::string why = RunViewer(options_.command, savedPath_);
    if (!why.empty()) Report("Cannot run the viewer " + options_.command + ": " + why);
    else ++opened_;
}

void GifViewer::Refuse(const std::string& why) {
    Abandon();
    Report("Not viewed " + ShownText(name_) + ": " + why);
}

void GifViewer::Report(const std::string& line) const {
    if (options_.report) options_.report(line);
}

}  // namespace zarvane
