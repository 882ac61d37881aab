/*
 * Tests replaceFile, which writes a document through a temporary file and a rename. WriteOps
 * carries the write, fsync and rename calls, so tests inject failures through the globals below.
 * They check that the old file survives, that no temporary is left, and that errors report their
 * stage and the system's message. Other tests cover symlinks, permission bits, non-regular
 * targets, clean-up of stale temporaries and the lock held on a temporary while it is written.
 */
#include "commands/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "test_dir.h"

namespace plotmarch {
namespace {

using testing::readAll;
using testing::TempDir;
using testing::writeAll;
namespace fs = std::filesystem;

// Injected system calls: each test sets what the next write does.
int g_writeCalls = 0;
// 1-based number of the flakyWrite call that fails with g_failErrno; -1 matches no call, so
// nothing fails.
int g_failAtCall = -1;
int g_failErrno = EIO;
// When 0 or more, caps each flakyWrite at that many bytes to force short writes; -1 writes in
// full.
ssize_t g_shortWrite = -1;

ssize_t flakyWrite(int fd, const void* data, size_t size) {
    ++g_writeCalls;
    if (g_writeCalls == g_failAtCall) {
        errno = g_failErrno;
        return -1;
    }
    if (g_shortWrite >= 0) return ::write(fd, data, std::min(size, static_cast<size_t>(g_shortWrite)));
    return ::write(fd, data, size);
}
// Writing 0 bytes without an error is no progress; replaceFile must give up with "failed to write
// whole buffer".
ssize_t zeroWrite(int, const void*, size_t) { return 0; }
int failingFsync(int) {
    errno = EIO;
    return -1;
}
int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

// directory_iterator skips "." and "..", so this counts real entries only.
size_t entriesIn(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_writeCalls = 0;
        g_failAtCall = -1;
        g_failErrno = EIO;
        g_shortWrite = -1;
    }
    TempDir dir;
};

TEST_F(ReplaceFileTest, CreatesAndReplacesWholeContent) {
    const std::string path = dir.file("a.pmarch");
    ASSERT_FALSE(replaceFile(path, "first, longer content"));
    ASSERT_FALSE(replaceFile(path, "second"));
    EXPECT_EQ(readAll(path), "second");
    EXPECT_EQ(entriesIn(dir.path()), 1u);  // no temporary left behind
}

struct Failure {
    const char* name;
    WriteOps ops;
    const char* description;
};

TEST_F(ReplaceFileTest, AnyFailureKeepsTheOldFileAndLeavesNoTemporary) {
    const WriteOps& sys = systemWriteOps();
    // Every case expects Stage::Write, fsync and rename failures included; the description is the
    // system message for the errno followed by its number.
    const Failure failures[] = {
        {"write error", {flakyWrite, sys.fsync, sys.rename}, "Input/output error (os error 5)"},
        {"no progress", {zeroWrite, sys.fsync, sys.rename}, "failed to write whole buffer"},
        {"fsync error", {sys.write, failingFsync, sys.rename}, "Input/output error (os error 5)"},
        {"rename error", {sys.write, sys.fsync, failingRename}, "Invalid cross-device link (os error 18)"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // Resets the globals for each case; g_failAtCall = 1 then makes only flakyWrite fail on
        // its first call, since the other ops ignore it.
        SetUp();
        g_failAtCall = 1;
        const std::string path = dir.file("doc.pmarch");
        writeAll(path, "precious");
        const auto error = replaceFile(path, "new content", f.ops);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->stage, FileError::Stage::Write);
        EXPECT_EQ(error->description, f.description);
        EXPECT_EQ(readAll(path), "precious");
        // One entry: the original file, with no temporary left behind.
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }
}

TEST_F(ReplaceFileTest, RetriesInterruptedAndShortWrites) {
    g_failAtCall = 1;
    g_failErrno = EINTR;
    g_shortWrite = 3;
    const std::string path = dir.file("b.svg");
    // The first call fails with EINTR and must be retried; after it each write takes at most 3
    // bytes, so the 10 bytes arrive as 3 + 3 + 3 + 1 over four more calls.
    ASSERT_FALSE(replaceFile(path, "0123456789", {flakyWrite, ::fsync, ::rename}));
    EXPECT_EQ(readAll(path), "0123456789");
}

TEST_F(ReplaceFileTest, SymlinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir.path() / "real");
    const std::string real = dir.file("real/target.pmarch");
    writeAll(real, "old");
    fs::create_symlink("real/target.pmarch", dir.path() / "link.pmarch");
    // The content goes through the link to the real file, and the link itself stays a symlink.
    ASSERT_FALSE(replaceFile(dir.file("link.pmarch"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.pmarch"));
    EXPECT_EQ(readAll(real), "new");
}

TEST_F(ReplaceFileTest, KeepsPermissionBitsOfAnExistingFile) {
    const std::string path = dir.file("shared.pmarch");
    writeAll(path, "x");
    ::chmod(path.c_str(), 0640);
    ASSERT_FALSE(replaceFile(path, "y"));
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t old = ::umask(022);
    // A new file follows the umask: with 022 it comes out 0644.
    ASSERT_FALSE(replaceFile(dir.file("fresh.pmarch"), "z"));
    ::umask(old);
    ::stat(dir.file("fresh.pmarch").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(ReplaceFileTest, FolderTargetAndMissingFolderFailAtCreation) {
    fs::create_directory(dir.path() / "sub");
    auto error = replaceFile(dir.file("sub"), "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, FileError::Stage::Create);
    EXPECT_EQ(error->description, "Is a directory (os error 21)");

    // A missing parent folder also fails at creation, with the message for ENOENT.
    error = replaceFile(dir.file("missing/x.png"), "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, FileError::Stage::Create);
    EXPECT_EQ(error->description, "No such file or directory (os error 2)");
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

void makeOld(const std::string& path) {
    // AT_SYMLINK_NOFOLLOW ages a symlink itself rather than its target, which does not exist yet.
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), hourAgo, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(ReplaceFileTest, RemovesOnlyStaleTemporariesOfItsOwnNaming) {
    const auto stale = [&](const std::string& name) {
        writeAll(dir.file(name), "left by a killed save");
        makeOld(dir.file(name));
    };
    // Only this and the next name are old, regular, unlocked and exactly in a temporary naming.
    // One is the prefix plus six letters or digits; the other is a dot, the target's name, a dot
    // and six letters or digits. The save removes just these two.
    stale(".pmarch-tmp-a1B2c3");
    stale(".flow.pmarch.Xy12Z9");  // an earlier release's name for a temporary of flow.pmarch
    // Kept: fresh, held by a save in progress, not a regular file, or not exactly our naming.
    writeAll(dir.file(".pmarch-tmp-fresh1"), "being written");
    stale(".pmarch-tmp-locked");
    const int holder = ::open(dir.file(".pmarch-tmp-locked").c_str(), O_RDONLY | O_CLOEXEC);
    // Holding an exclusive flock makes this file look like the temporary of a save in progress, so
    // it must be kept.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    fs::create_directory(dir.path() / ".pmarch-tmp-folder");
    makeOld(dir.file(".pmarch-tmp-folder"));
    fs::create_symlink("flow.pmarch", dir.path() / ".pmarch-tmp-link01");
    makeOld(dir.file(".pmarch-tmp-link01"));
    // Each name is off by one detail: five or seven characters after the prefix, an underscore,
    // another document's name, or a trailing tilde.
    for (const char* name : {".pmarch-tmp-abc12", ".pmarch-tmp-abc1234", ".pmarch-tmp-ab_123", ".other.pmarch.abc123",
                             "notes.txt", ".flow.pmarch.abc123~"}) {
        stale(name);
    }

    ASSERT_FALSE(replaceFile(dir.file("flow.pmarch"), "saved"));
    ::close(holder);
    // Everything but the two stale temporaries remains.
    EXPECT_EQ(
        namesIn(dir.path()),
        (std::set<std::string>{"flow.pmarch", ".pmarch-tmp-fresh1", ".pmarch-tmp-locked", ".pmarch-tmp-folder",
                               ".pmarch-tmp-link01", ".pmarch-tmp-abc12", ".pmarch-tmp-abc1234", ".pmarch-tmp-ab_123",
                               ".other.pmarch.abc123", "notes.txt", ".flow.pmarch.abc123~"}));
    EXPECT_EQ(readAll(dir.file("flow.pmarch")), "saved");
}

// What another save sees while this one writes: its temporary is locked and has the short name.
int g_lockedTemporaries = 0;
// Finds the written file's name through /proc/self/fd, opens it afresh and tries a non-blocking
// exclusive flock. flock locks belong to the open file description, so the fresh open conflicts
// with the writer's lock even in the same process, and EWOULDBLOCK shows the temporary is held.
ssize_t probingWrite(int fd, const void* data, size_t size) {
    char link[64], name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, name, sizeof name - 1);
    if (n > 0) {
        name[n] = '\0';
        const std::string base = fs::path(name).filename().string();
        const int other = ::open(name, O_RDONLY | O_CLOEXEC);
        // 18 characters: a fixed length whatever the target's name.
        if (base.rfind(kTemporaryPrefix, 0) == 0 && base.size() == 18 && other >= 0 &&
            ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ++g_lockedTemporaries;
        }
        if (other >= 0) ::close(other);
    }
    return ::write(fd, data, size);
}

TEST_F(ReplaceFileTest, TemporaryIsShortAndLockedWhileWritten) {
    g_lockedTemporaries = 0;
    // 248 'n's plus ".pmarch" make a 255-byte name, Linux's NAME_MAX, so a temporary built by
    // adding to the target's name could not be created. The single write of "x" must see a locked,
    // short temporary once.
    ASSERT_FALSE(replaceFile(dir.file(std::string(255 - 7, 'n') + ".pmarch"), "x", {probingWrite, ::fsync, ::rename}));
    EXPECT_EQ(g_lockedTemporaries, 1);
}

TEST_F(ReplaceFileTest, NonRegularTargetIsNotReplaced) {
    const std::string fifo = dir.file("pipe.svg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO is refused at the creation stage and left in place.
    const auto error = replaceFile(fifo, "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, FileError::Stage::Create);
    EXPECT_EQ(error->description, "not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace plotmarch
