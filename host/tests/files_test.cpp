#include "commands/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "test_dir.h"

namespace plotmarch {
namespace {

using testing::readAll;
using testing::TempDir;
using testing::writeAll;
namespace fs = std::filesystem;

// Injected system calls: each test sets what the next write does.
int g_writeCalls = 0;
int g_failAtCall = -1;
int g_failErrno = EIO;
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
ssize_t zeroWrite(int, const void*, size_t) { return 0; }
int failingFsync(int) {
    errno = EIO;
    return -1;
}
int failingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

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
    const Failure failures[] = {
        {"write error", {flakyWrite, sys.fsync, sys.rename}, "Input/output error (os error 5)"},
        {"no progress", {zeroWrite, sys.fsync, sys.rename}, "failed to write whole buffer"},
        {"fsync error", {sys.write, failingFsync, sys.rename}, "Input/output error (os error 5)"},
        {"rename error", {sys.write, sys.fsync, failingRename}, "Invalid cross-device link (os error 18)"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        SetUp();
        g_failAtCall = 1;
        const std::string path = dir.file("doc.pmarch");
        writeAll(path, "precious");
        const auto error = replaceFile(path, "new content", f.ops);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->stage, FileError::Stage::Write);
        EXPECT_EQ(error->description, f.description);
        EXPECT_EQ(readAll(path), "precious");
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }
}

TEST_F(ReplaceFileTest, RetriesInterruptedAndShortWrites) {
    g_failAtCall = 1;
    g_failErrno = EINTR;
    g_shortWrite = 3;
    const std::string path = dir.file("b.svg");
    ASSERT_FALSE(replaceFile(path, "0123456789", {flakyWrite, ::fsync, ::rename}));
    EXPECT_EQ(readAll(path), "0123456789");
}

TEST_F(ReplaceFileTest, SymlinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir.path() / "real");
    const std::string real = dir.file("real/target.pmarch");
    writeAll(real, "old");
    fs::create_symlink("real/target.pmarch", dir.path() / "link.pmarch");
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

    error = replaceFile(dir.file("missing/x.png"), "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, FileError::Stage::Create);
    EXPECT_EQ(error->description, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace plotmarch
