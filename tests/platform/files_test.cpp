/*
 * Exercises file access on real directories: path lookup that ignores case, calls that take a name
 * exactly, reads and writes through handles, DOS timestamps and the mode of new files. Handles
 * from the opening and creating calls are plain descriptors, so fcntl, fstat and futimens are
 * applied to them directly to check what the calls left behind. The fixtures build a directory
 * tree or set a time zone before each test. Working directory, TZ, umask and standard input belong
 * to the whole process, so tests that touch them restore them or work in a child process.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "support/temp_dir.h"

namespace plat {
namespace {

using zv::test::ReadFile;
using zv::test::TempDir;
using zv::test::WriteFile;

// Dir/Inner/Report.TXT plus two case variants of one name, so both "exact
// wins" and "first in byte order" have something to choose between.
class CaseTree : public ::testing::Test {
protected:
    // The file system under the temp dir must tell case apart, or the second write would replace
    // the first. The contents differ so that a later read shows which variant a call touched.
    void SetUp() override {
        std::filesystem::create_directories(dir / "Dir/Inner");
        WriteFile(dir / "Dir/Inner/Report.TXT", "report");
        WriteFile(dir / "Readme", "mixed");
        WriteFile(dir / "README", "upper");
    }
    TempDir dir;
};

TEST_F(CaseTree, ResolvesEachComponentWithoutCase) {
    struct Case {
        std::string asked;
        std::optional<std::string> found;  // relative to the temp dir
    };
    // Only the spelling of real names is corrected. The "." and ".." components and a trailing
    // slash come back as they were asked, and a file used as a directory finds nothing.
    const Case cases[] = {
        {"dir/inner/report.txt", "Dir/Inner/Report.TXT"},
        {"DIR/INNER/REPORT.TXT", "Dir/Inner/Report.TXT"},
        {"Readme", "Readme"},    // an exact name beats its variants
        {"README", "README"},
        {"readme", "README"},    // "README" < "Readme" bytewise
        {"dir/./inner/../inner/report.txt", "Dir/./Inner/../Inner/Report.TXT"},
        {"dir/inner/", "Dir/Inner/"},
        {"dir/inner/missing.txt", std::nullopt},
        {"nodir/report.txt", std::nullopt},
        {"dir/inner/report.txt/x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Both sides carry the same temp dir prefix, so the table can stay relative.
        std::optional<std::string> resolved = ResolveExistingPath(dir / c.asked);
        if (c.found) {
            EXPECT_EQ(resolved, dir / *c.found);
        } else {
            EXPECT_EQ(resolved, std::nullopt);
        }
    }
}

TEST_F(CaseTree, RelativePathsResolveAgainstTheCurrentDirectory) {
    zv::test::CurrentDirectory cwd(dir.path());
    // A relative question gets a relative answer: the current directory is not put in front of it.
    EXPECT_EQ(ResolveExistingPath("dir/INNER/report.txt"), "Dir/Inner/Report.TXT");
    EXPECT_TRUE(FileExists("DIR/inner/REPORT.txt"));
    EXPECT_TRUE(IsDirectory("dir/inner"));
    EXPECT_FALSE(IsDirectory("dir/inner/report.txt"));
    // "dir" does resolve to Dir, but FileExists does not count a directory.
    EXPECT_FALSE(FileExists("dir"));
}

TEST_F(CaseTree, CreateReusesAnExistingFileOrUsesTheGivenName) {
    // Creating through a variant spelling opens Report.TXT itself and empties it. Were the old six
    // bytes kept, writing "new" would leave "newort".
    HFILE existing = _lcreat(dir / "DIR/INNER/REPORT.TXT", 0);
    ASSERT_NE(existing, HFILE_ERROR);
    EXPECT_EQ(_lwrite(existing, "new", 3), 3);
    EXPECT_EQ(_lclose(existing), 0);
    EXPECT_EQ(ReadFile(dir / "Dir/Inner/Report.TXT"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "DIR/INNER/REPORT.TXT"));

    // Directories are resolved to their existing spelling, while a last component that matches
    // nothing is created just as given: dir/inner/New.Log becomes Dir/Inner/New.Log.
    HFILE fresh = _lcreat(dir / "dir/inner/New.Log", 0);
    ASSERT_NE(fresh, HFILE_ERROR);
    EXPECT_EQ(_lclose(fresh), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "Dir/Inner/New.Log"));

    // A missing directory is not created on the way.
    EXPECT_EQ(_lcreat(dir / "nodir/file", 0), HFILE_ERROR);
}

TEST_F(CaseTree, ExactCallsTakeThePathAsItIs) {
    // Without OF_EXACT_NAME this name would resolve to README, so the error shows that the flag
    // turns the case lookup off.
    EXPECT_EQ(_lopen(dir / "readme", OF_READ | OF_EXACT_NAME), HFILE_ERROR);
    HFILE readme = _lopen(dir / "Readme", OF_READ | OF_EXACT_NAME);
    ASSERT_GT(readme, 0);
    _lclose(readme);
    // Two reasons to find nothing: a spelling that differs from the one on disk, and a name that
    // belongs to a directory.
    EXPECT_FALSE(FindExactFile(dir / "dir/inner/report.txt"));
    EXPECT_FALSE(FindExactFile(dir / "Dir"));
    ASSERT_TRUE(FindExactFile(dir / "Dir/Inner/Report.TXT"));
    EXPECT_EQ(FindExactFile(dir / "Dir/Inner/Report.TXT")->name, "Report.TXT");
    EXPECT_EQ(FindExactFile(dir / "Dir/Inner/Report.TXT")->size, 6u);
    // NameTaken, unlike FindExactFile, counts a directory too, since it occupies the name just as
    // a file does.
    EXPECT_TRUE(NameTaken(dir / "Dir"));
    EXPECT_FALSE(NameTaken(dir / "dir"));
    EXPECT_EQ(OtherCaseOf(dir / "readme"), "README");   // the first in byte order
    // The asked name is never its own answer. README comes first in byte order, but asking about
    // it gives the other variant.
    EXPECT_EQ(OtherCaseOf(dir / "README"), "Readme");
    EXPECT_EQ(OtherCaseOf(dir / "Dir/Inner/Other.txt"), std::nullopt);
}

// A path looked at as it is, through a link or at the link itself: what
// the list of files to send relies on to size a file, tell a tree's links
// apart and know one file under two names.
TEST_F(CaseTree, ExaminePathLooksThroughALinkOnlyWhenAsked) {
    std::filesystem::create_symlink(dir / "Readme", dir / "link");
    // The target is never created, so this link exists while the path behind it does not.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "dangling");
    PathFacts file = ExaminePath(dir / "Readme", false);
    EXPECT_EQ(file.kind, EntryKind::File);
    EXPECT_EQ(file.size, 5u);
    PathFacts through = ExaminePath(dir / "link", true);
    EXPECT_EQ(through.kind, EntryKind::File);
    EXPECT_EQ(through.size, 5u);
    // Identity belongs to the file reached, not to the path: through the link it equals that of
    // Readme, while the link looked at directly has its own.
    EXPECT_EQ(through.identity, file.identity);
    EXPECT_EQ(ExaminePath(dir / "link", false).kind, EntryKind::Link);
    EXPECT_NE(ExaminePath(dir / "link", false).identity, file.identity);
    EXPECT_EQ(ExaminePath(dir / "Dir", true).kind, EntryKind::Directory);
    // A directory reports size 0, whatever size the file system gives it.
    EXPECT_EQ(ExaminePath(dir / "Dir", true).size, 0u);
    EXPECT_EQ(ExaminePath(dir / "dangling", true).kind, EntryKind::None);
    EXPECT_EQ(ExaminePath(dir / "dangling", false).kind, EntryKind::Link);
    EXPECT_EQ(ExaminePath(dir / "readme", true).kind, EntryKind::None);   // exact: no case resolution
}

TEST_F(CaseTree, ANewFileIsCreatedOnlyWhereNothingHasItsName) {
    // The dangling link is the subtle case: a create that followed it would find nothing there and
    // make "elsewhere" outside the name asked for.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "dangling");
    for (const char* taken : {"README", "Dir", "dangling"}) {
        EXPECT_EQ(CreateNewFile(dir / taken), HFILE_ERROR) << taken;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    EXPECT_EQ(ReadFile(dir / "README"), "upper");
    // _lcreat would have reused README here. CreateNewFile compares exact names only, so a third
    // variant appears and the other two keep their contents.
    HFILE fresh = CreateNewFile(dir / "readme");   // a name of its own, beside its variants
    ASSERT_GT(fresh, 0);
    EXPECT_EQ(_lwrite(fresh, "new", 3), 3);
    _lclose(fresh);
    EXPECT_EQ(ReadFile(dir / "readme"), "new");
    EXPECT_EQ(ReadFile(dir / "Readme"), "mixed");
}

TEST_F(CaseTree, OpenAndDeleteResolveToo) {
    HFILE file = _lopen(dir / "dir/inner/report.txt", OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "report");
    // The whole file was consumed by the first read, so the next one returns 0 for end of file,
    // distinct from the -1 of a failed read.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0);
    EXPECT_EQ(_lclose(file), 0);

    // The first call removes Report.TXT through another spelling. The second fails because no
    // variant is left to resolve to.
    EXPECT_TRUE(DeleteFile(dir / "dir/inner/REPORT.txt"));
    EXPECT_FALSE(DeleteFile(dir / "dir/inner/REPORT.txt"));
    EXPECT_EQ(_lopen(dir / "dir/inner/report.txt", OF_READ), HFILE_ERROR);
}

TEST(HandleCalls, AccessModesAreEnforced) {
    TempDir dir;
    WriteFile(dir / "f", "abc");
    HFILE reader = _lopen(dir / "f", OF_READ);
    ASSERT_NE(reader, HFILE_ERROR);
    EXPECT_EQ(_lwrite(reader, "x", 1), -1);
    EXPECT_EQ(_lclose(reader), 0);
    // Nothing is opened between the two closes, so the descriptor number cannot have been reused
    // and the second close must report an error.
    EXPECT_EQ(_lclose(reader), HFILE_ERROR);

    HFILE writer = _lopen(dir / "f", OF_WRITE);
    ASSERT_NE(writer, HFILE_ERROR);
    char c;
    EXPECT_EQ(_lread(writer, &c, 1), -1);
    // Opening for writing starts at offset 0 and does not truncate: one byte over "abc" gives
    // "Xbc".
    EXPECT_EQ(_lwrite(writer, "X", 1), 1);
    EXPECT_EQ(_lclose(writer), 0);
    EXPECT_EQ(ReadFile(dir / "f"), "Xbc");

    // The access modes are 0, 1 and 2 for read, write and both, so 3 names none of them and is
    // refused even though the file exists.
    EXPECT_EQ(_lopen(dir / "f", 3), HFILE_ERROR);
    EXPECT_EQ(_lopen(dir / "missing", OF_READ), HFILE_ERROR);
}

TEST(HandleCalls, HandlesAreNotInheritedByChildren) {
    TempDir dir;
    HFILE file = _lcreat(dir / "f", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // With this flag a program started by exec does not keep the file open behind the caller's
    // back.
    EXPECT_NE(fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    _lclose(file);
}

// Callers take handle 0 for "not open": with standard input closed, open()
// would hand out descriptor 0 for a perfectly good file.
TEST(HandleCalls, NoHandleIsZeroEvenWithStandardInputClosed) {
    TempDir dir;
    WriteFile(dir / "existing", "x");
    // Standard input is closed in a forked child, so the test runner keeps its own.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // No test macros in the child: its findings come back as exit bits.
        int failures = 0;
        ::close(0);
        HFILE opened = _lopen(dir / "existing", OF_READ);
        char byte = 0;
        // Handles 1 and 2 are ruled out along with 0, so a file cannot end up in the place of
        // standard output or standard error.
        if (opened < 3 || _lread(opened, &byte, 1) != 1 || byte != 'x') failures |= 1;
        if (opened >= 3 && (fcntl(opened, F_GETFD) & FD_CLOEXEC) == 0) failures |= 2;
        // Descriptor 0 must be closed again as well: a call that got 0 and moved the file to a
        // higher number must not leave the first copy open.
        if (fcntl(0, F_GETFD) != -1) failures |= 4;
        if (opened >= 0) _lclose(opened);
        HFILE created = _lcreat(dir / "created", 0);
        if (created < 3 || _lwrite(created, "y", 1) != 1) failures |= 8;
        if (fcntl(0, F_GETFD) != -1) failures |= 16;
        // _exit skips the exit handlers and the flushing of stdio buffers that the child copied
        // from the test runner.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read. Otherwise the code is the sum of the
    // failed checks, so 5 would mean that bits 1 and 4 were set.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(dir / "created"), "y");
}

TEST(HandleCalls, SeekAndZeroLengthWriteTruncatesAtThePosition) {
    TempDir dir;
    HFILE file = _lcreat(dir / "f", 0);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(_lwrite(file, "hello world", 11), 11);
    EXPECT_EQ(_llseek(file, 5, SEEK_BEGIN), 5);
    // Writing zero bytes is the DOS way to set a file's length: at position 5 it cuts the 11 bytes
    // of "hello world" down to "hello".
    EXPECT_EQ(_lwrite(file, nullptr, 0), 0);
    EXPECT_EQ(_llseek(file, 0, SEEK_CURRENT), 5);
    EXPECT_EQ(_llseek(file, 0, SEEK_END_OF_FILE), 5);
    // Offsets from the end count from the new length, 5 - 2 = 3. A target before the start or an
    // unknown origin gives -1.
    EXPECT_EQ(_llseek(file, -2, SEEK_END_OF_FILE), 3);
    EXPECT_EQ(_llseek(file, -10, SEEK_BEGIN), -1);
    EXPECT_EQ(_llseek(file, 0, 7), -1);
    EXPECT_EQ(_llseek(file, 0, SEEK_CURRENT), 3);  // failed seeks do not move
    _lclose(file);
    EXPECT_EQ(ReadFile(dir / "f"), "hello");
}

TEST(HandleCalls, DevicesAndFifosOpenWithoutBlockingAndAreFlagged) {
    TempDir dir;
    WriteFile(dir / "regular", "x");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    HFILE regular = _lopen(dir / "regular", OF_READ);
    HFILE null = _lopen("/dev/null", OF_READWRITE);
    // No writer is attached: a blocking open would hang here.
    HFILE fifo = _lopen(dir / "fifo", OF_READ);
    ASSERT_NE(regular, HFILE_ERROR);
    ASSERT_NE(null, HFILE_ERROR);
    ASSERT_NE(fifo, HFILE_ERROR);
    EXPECT_FALSE(IsCharacterDevice(regular));
    EXPECT_TRUE(IsCharacterDevice(null));
    // A fifo is flagged like a device although it is not a character device to the system, so the
    // name promises less than the call covers.
    EXPECT_TRUE(IsCharacterDevice(fifo));
    // The open's non-blocking mode must not leak into later reads.
    EXPECT_EQ(fcntl(fifo, F_GETFL) & O_NONBLOCK, 0);
    for (HFILE h : {regular, null, fifo}) _lclose(h);
}

// Central European zone rules written out, so no zone database is needed.
class FixedZone : public ::testing::Test {
protected:
    // In this POSIX rule the sign is reversed: CET-1 means one hour ahead of UTC. Summer time runs
    // from the last Sunday of March to the last Sunday of October. tzset makes the C library take
    // up the change.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        if (old) saved_ = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // An unset TZ differs from an empty one, so the variable is removed again if it was not there
    // before.
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Packs a DOS date: years since 1980 from bit 9, month from bit 5, day below. 2024-07-15 gives
    // (44 << 9) + (7 << 5) + 15 = 0x58EF.
    static uint16_t Date(int year, int month, int day) {
        return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    }
    // Packs a DOS time, whose five low bits hold half the seconds. 13:45:38 gives (13 << 11) + (45
    // << 5) + 19 = 0x6DB3.
    static uint16_t Time(int hour, int minute, int second) {
        return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    }
    // timegm reads the fields as UTC whatever TZ says, so the expected values do not depend on the
    // zone conversion under test.
    static time_t Utc(int year, int month, int day, int hour, int minute, int second) {
        struct tm t {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return timegm(&t);
    }
    TempDir dir;

private:
    std::optional<std::string> saved_;
};

TEST_F(FixedZone, DosTimeIsLocalTimeInTwoSecondSteps) {
    HFILE file = _lcreat(dir / "f", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // Keeps the access time from before the changes, since setting a DOS time may alter the
    // modification time only.
    struct stat before {};
    ASSERT_EQ(fstat(file, &before), 0);

    struct Case {
        uint16_t date, time;
        time_t utc;
    };
    const Case cases[] = {
        {Date(2024, 7, 15), Time(13, 45, 38), Utc(2024, 7, 15, 11, 45, 38)},  // summer: UTC+2
        {Date(2024, 1, 2), Time(0, 0, 0), Utc(2024, 1, 1, 23, 0, 0)},         // winter: UTC+1
        {Date(1980, 1, 1), Time(23, 59, 58), Utc(1980, 1, 1, 22, 59, 58)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetFileDosTime(file, c.date, c.time));
        struct stat st {};
        ASSERT_EQ(fstat(file, &st), 0);
        EXPECT_EQ(st.st_mtime, c.utc);
        uint16_t date = 0, time = 0;
        ASSERT_TRUE(GetFileDosTime(file, date, time));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    struct stat after {};
    ASSERT_EQ(fstat(file, &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);

    // An odd second on disk reads back rounded down to the DOS step.
    struct timespec odd[2] = {{0, UTIME_OMIT}, {Utc(2024, 7, 15, 11, 45, 39), 0}};
    // 39 seconds are stored as 39 / 2 = 19 steps and read back as 38.
    ASSERT_EQ(futimens(file, odd), 0);
    uint16_t date = 0, time = 0;
    ASSERT_TRUE(GetFileDosTime(file, date, time));
    EXPECT_EQ(time, Time(13, 45, 38));

    EXPECT_FALSE(SetFileDosTime(file, Date(2024, 0, 1), 0));   // month 0
    // Five bits can hold an hour of 24, so a packed time may be one that no clock shows. It must
    // be refused, not rolled over into the next day.
    EXPECT_FALSE(SetFileDosTime(file, Date(2024, 1, 1), Time(24, 0, 0)));
    _lclose(file);
    EXPECT_FALSE(GetFileDosTime(file, date, time));
}

// The files the program makes (logs, received files, the settings file)
// are as open as the user's umask allows, no more and no less.
TEST(NewFiles, TakeTheirModeFromTheUmask) {
    TempDir dir;
    // umask can only be read by setting it, so this call fetches the old value for the restore at
    // the end.
    mode_t saved = umask(0);
    for (mode_t mask : {mode_t{077}, mode_t{002}, mode_t{022}}) {
        umask(mask);
        // Each mask gets names of its own (077 gives "63"), so every mode comes from a fresh
        // creation and not from a file left by the round before.
        std::string tag = std::to_string(mask);
        HFILE log = _lcreat(dir / ("log" + tag), 0);
        HFILE received = CreateNewFile(dir / ("received" + tag));
        ASSERT_GT(log, 0);
        ASSERT_GT(received, 0);
        _lclose(log);
        _lclose(received);
        ASSERT_TRUE(WritePrivateProfileString("Settings", "Debug", "1", dir / ("zarvane" + tag + ".INI")));
        for (const char* name : {"log", "received", "zarvane"}) {
            std::string path = dir / (name + tag + (std::string(name) == "zarvane" ? ".INI" : ""));
            struct stat info {};
            ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
            // Expected modes are 0600 for mask 077, 0664 for 002 and 0644 for 022.
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << name << " under umask 0" << std::oct << mask;
        }
    }
    umask(saved);
}

}  // namespace
}  // namespace plat
