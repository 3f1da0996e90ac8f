#include "pictures/gif_viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

using zarvane::GifViewer;
using zarvane::GifViewerOptions;
using zv::test::ReadFile;
using zv::test::TempDir;
using zv::test::WriteFile;
using Bytes = std::vector<uint8_t>;

// A 2 x 2 picture: global colour table, a graphic control extension, a
// comment in two sub-blocks, one image with a local colour table. The
// trailer byte 3Bh also turns up inside the colour table and the image
// data, where it must not end the picture.
const Bytes kPicture = {
    'G', 'I', 'F', '8', '9', 'a',
    2, 0, 2, 0, 0x80, 0, 0,                          // screen 2 x 2, global table of 2 colours
    0, 0, 0, 0xFF, 0xFF, 0xFF,
    0x21, 0xF9, 4, 0, 0, 0, 0, 0,                    // graphic control extension
    0x21, 0xFE, 3, 'h', 'i', '!', 2, ';', ';', 0,    // comment, two sub-blocks
    0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x80,              // image 2 x 2, local table of 2 colours
    0x3B, 0x3B, 0x3B, 0, 0, 0,
    2, 3, 0x3B, 0x44, 0x01, 0,                       // LZW code size, one data sub-block
    0x3B,                                            // trailer
};

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class GifViewerTest : public testing::Test {
protected:
    GifViewer MakeViewer(std::string command = {}, size_t maxBytes = 16 * 1024 * 1024) {
        return GifViewer(GifViewerOptions{std::move(command), maxBytes, [this](const std::string& line) {
                                              reports.push_back(line);
                                          }});
    }
    // Feeds `bytes` one at a time as the module does; the index of the byte
    // refused, or -1 when all were taken.
    static int Feed(GifViewer& viewer, const Bytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!viewer.Byte(bytes[i])) return static_cast<int>(i);
        }
        return -1;
    }
    // Views kPicture received under `name`; where it was saved.
    std::string View(GifViewer& viewer, const std::string& name) {
        viewer.Start(name, dir.path());
        EXPECT_EQ(Feed(viewer, kPicture), -1);
        return viewer.savedPath();
    }

    // The viewer programs run on their own; a test that started one waits
    // for it to end before the next starts another.
    static void WaitForViewerToClose() {
        for (int i = 0; i < 500 && GifViewer::ViewerOpen(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(GifViewer::ViewerOpen());
    }

    TempDir dir;
    std::vector<std::string> reports;
};

TEST_F(GifViewerTest, CompletePictureIsSavedWithTheBytesTaken) {
    GifViewer viewer = MakeViewer();
    viewer.Start("PIC.GIF", dir.path());
    for (size_t i = 0; i + 1 < kPicture.size(); ++i) {
        ASSERT_TRUE(viewer.Byte(kPicture[i])) << "byte " << i;
        ASSERT_TRUE(viewer.active()) << "byte " << i;
    }
    EXPECT_TRUE(viewer.Byte(kPicture.back()));
    EXPECT_FALSE(viewer.active());
    EXPECT_FALSE(viewer.Byte(0x3B));   // nothing more is taken
    EXPECT_EQ(viewer.savedPath(), dir / "PIC.view.gif");
    EXPECT_EQ(ReadFile(dir / "PIC.view.gif"), AsString(kPicture));
    EXPECT_EQ(reports, std::vector<std::string>{"Viewed PIC.GIF: 2 x 2, saved as PIC.view.gif"});
}

TEST_F(GifViewerTest, RefusesWhatIsNotAGifPicture) {
    Bytes badBlock(kPicture.begin(), kPicture.begin() + 19);
    badBlock.push_back(0x00);                     // where a block must begin
    struct Case {
        const char* name;
        Bytes bytes;
        size_t maxBytes;
        int refusedAt;
    };
    const Case cases[] = {
        {"a PNG", {0x89, 'P', 'N', 'G', '\r', '\n'}, 1000, 0},
        {"an unknown GIF version", {'G', 'I', 'F', '8', '8', 'a'}, 1000, 4},
        {"an unknown block", badBlock, 1000, 19},
        {"too large", kPicture, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        GifViewer viewer = MakeViewer({}, c.maxBytes);
        viewer.Start("PIC.GIF", dir.path());
        EXPECT_EQ(Feed(viewer, c.bytes), c.refusedAt);
        EXPECT_FALSE(viewer.active());
        EXPECT_TRUE(FilesIn(dir.path()).empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].rfind("Not viewed PIC.GIF: ", 0), 0u) << reports[0];
    }
}

TEST_F(GifViewerTest, AbandonedPictureLeavesNoFile) {
    GifViewer viewer = MakeViewer();
    viewer.Start("PIC.GIF", dir.path());
    EXPECT_EQ(Feed(viewer, Bytes(kPicture.begin(), kPicture.end() - 1)), -1);
    viewer.Abandon();
    EXPECT_FALSE(viewer.active());
    EXPECT_FALSE(viewer.Byte(kPicture.back()));
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    EXPECT_TRUE(reports.empty());

    // The next picture starts clean.
    EXPECT_EQ(View(viewer, "NEXT.GIF"), dir / "NEXT.view.gif");
}

TEST_F(GifViewerTest, NamesFromTheRemoteStayInsideTheDirectory) {
    struct Case {
        std::string name;
        std::string saved;
    };
    const Case cases[] = {
        {"../x.gif", "x.view.gif"},
        {"/etc/passwd.gif", "passwd.view.gif"},
        {"..\\..\\EVIL.GIF", "EVIL.view.gif"},
        {".hidden.gif", "hidden.view.gif"},
        {"..", "picture.view.gif"},
        {"", "picture-1.view.gif"},
        {"A\x1b[2J.GIFX", "A_[2J.view.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifViewer viewer = MakeViewer();
        EXPECT_EQ(View(viewer, c.name), dir / c.saved);
    }
    EXPECT_EQ(FilesIn(dir.path()).size(), std::size(cases));
    // The escape sequence is not printed to the user's terminal either.
    EXPECT_EQ(reports.back(), "Viewed A\\x1B[2J.GIFX: 2 x 2, saved as A_[2J.view.gif");
}

TEST_F(GifViewerTest, NeverOverwritesAFile) {
    WriteFile(dir / "PIC.view.gif", "mine");
    GifViewer viewer = MakeViewer();
    EXPECT_EQ(View(viewer, "PIC.GIF"), dir / "PIC-1.view.gif");
    EXPECT_EQ(View(viewer, "PIC.GIF"), dir / "PIC-2.view.gif");
    EXPECT_EQ(ReadFile(dir / "PIC.view.gif"), "mine");
    EXPECT_EQ(ReadFile(dir / "PIC-2.view.gif"), AsString(kPicture));

    // Not through a link planted under the name either.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "LINK.view.gif");
    EXPECT_EQ(View(viewer, "LINK.GIF"), dir / "LINK-1.view.gif");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST_F(GifViewerTest, ViewerCommandGetsThePathAsOneArgument) {
    TempDir out;
    // The name would do harm if it went through a shell.
    GifViewer viewer = MakeViewer("cp  -t " + out.path());
    std::string saved = View(viewer, "A;B $(X) C.GIF");
    ASSERT_EQ(saved, dir / "A;B $(X) C.view.gif");
    // The program runs on its own; wait for its copy to be complete.
    std::string copy = out / "A;B $(X) C.view.gif";
    for (int i = 0; i < 500 && ReadFile(copy) != AsString(kPicture); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(copy), AsString(kPicture));
    EXPECT_EQ(reports.size(), 1u);
}

// A remote sending picture after picture: one viewer window at a time,
// and a few per transfer; every picture is still kept.
TEST_F(GifViewerTest, OneViewerAtATimeAndAFewPerTransfer) {
    TempDir work;
    // The viewer notes its picture and stays open until the test closes it.
    std::string fifo = work / "close", log = work / "opened";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(work / "viewer", "#!/bin/sh\necho \"$1\" >> " + log + "\nread line < " + fifo + "\n");
    std::filesystem::permissions(work / "viewer", std::filesystem::perms::owner_all);
    auto closeViewer = [&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        close(fd);
        WaitForViewerToClose();
    };
    auto transfer = [&] {
        auto report = [this](const std::string& line) { reports.push_back(line); };
        return GifViewer(GifViewerOptions{work / "viewer", 1 << 20, report, 2});
    };
    WaitForViewerToClose();   // one an earlier test started
    GifViewer viewer = transfer();
    std::vector<std::string> opened{View(viewer, "ONE.GIF")};
    EXPECT_EQ(View(viewer, "TWO.GIF"), dir / "TWO.view.gif");
    EXPECT_EQ(reports.back(), "Viewed TWO.GIF: 2 x 2, saved as TWO.view.gif (not opened: the viewer is still open)");
    closeViewer();
    opened.push_back(View(viewer, "THREE.GIF"));
    closeViewer();
    View(viewer, "FOUR.GIF");
    EXPECT_EQ(reports.back(),
              "Viewed FOUR.GIF: 2 x 2, saved as FOUR.view.gif (not opened: 2 opened in this transfer already)");
    // The next transfer may open its own.
    GifViewer next = transfer();
    opened.push_back(View(next, "FIVE.GIF"));
    closeViewer();
    std::string expected;
    for (const std::string& path : opened) expected += path + "\n";
    EXPECT_EQ(ReadFile(log), expected);
    EXPECT_EQ(FilesIn(dir.path()).size(), 5u);
}

TEST_F(GifViewerTest, ViewerCommandThatCannotStartIsReported) {
    GifViewer viewer = MakeViewer("/nonexistent/viewer --flag");
    EXPECT_FALSE(View(viewer, "PIC.GIF").empty());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "Cannot run the viewer /nonexistent/viewer --flag: No such file or directory");
}

}  // namespace
