// The command table's file commands where they meet POSIX itself: its error texts, special files,
// symbolic links, names that are not UTF-8 and file times to the nanosecond.
#include "commands/command_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../command_table_fixture.h"

namespace plotmarch {
namespace {

using testing::CommandTableTest;

TEST_F(CommandTableTest, LoadAnswersEmptyTextBomAndErrors) {
    testing::writeAll(dir.file("empty"), "");
    testing::writeAll(dir.file("bom"), "\xEF\xBB\xBF{}");
    testing::writeAll(dir.file("latin1"), "caf\xE9");
    // An empty file is not an error: its answer is empty text.
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", dir.file("empty")}})), Json(""));
    // The byte-order mark is kept, so the page gets exactly the bytes on disk rather than text
    // with the mark stripped.
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", dir.file("bom")}})), Json("\xEF\xBB\xBF{}"));
    // The stored bytes are not valid UTF-8, so load refuses them instead of passing them on or
    // replacing them.
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file("latin1")}})),
              "Failed to load: stream did not contain valid UTF-8");
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file("missing.pmarch")}})),
              "Failed to load: No such file or directory (os error 2)");
    // A folder is answered with the system's own error, not with the "not a regular file" text
    // that the FIFO case below gets.
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.path().string()}})),
              "Failed to load: Is a directory (os error 21)");
}

// The same missing-folder error reaches each write command, and each wraps it in its own prefix:
// binary files "Failed to create file", text files "Failed to write file", flowcharts "Failed to
// save".
TEST_F(CommandTableTest, WritesIntoAMissingFolderUseEachCommandsTemplate) {
    const std::string path = dir.file("no-such-folder/out.svg");
    const std::string enoent = "No such file or directory (os error 2)";
    EXPECT_EQ(error(call("save_binary_file", Json{{"path", path}, {"base64Data", "AAAA"}})),
              "Failed to create file: " + enoent);
    EXPECT_EQ(error(call("save_text_file", Json{{"path", path}, {"content", "<svg/>"}})),
              "Failed to write file: " + enoent);
    EXPECT_EQ(error(call("save_flowchart", Json{{"path", path}, {"data", "{}"}})), "Failed to save: " + enoent);
}

TEST_F(CommandTableTest, LoadReadsOnlyRegularFilesUpToTheSizeLimit) {
    const std::string fifo = dir.file("pipe.pmarch");
    // Opening a FIFO for reading blocks until some process opens it for writing, so a load that
    // simply opened it would hang this test; none ever writes here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A file that claims to be bigger than the limit; sparse, so it costs no disk.
    const std::string huge = dir.file("huge.pmarch");
    testing::writeAll(huge, "");
    // (256 << 20) + 1 = 268,435,457 bytes, one byte over 256 MiB, so the size check must refuse it
    // before any reading.
    ASSERT_EQ(::truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
    const struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {fifo, "Failed to load: not a regular file"},  // answered at once, without a writer
        {"/dev/null", "Failed to load: not a regular file"},
        {huge, "Failed to load: file is larger than 256 MiB"},
    };
    // Streaming c.path names which case failed.
    for (const auto& c : cases) EXPECT_EQ(error(call("load_flowchart", Json{{"path", c.path}})), c.expected) << c.path;
}

// The links form a loop of two (a to b to a) and a loop of one (self to self). Each command must
// fail with the system's loop error, and a save must not replace a link with a regular file.
TEST_F(CommandTableTest, SymbolicLinkLoopIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    fs::create_symlink("b.pmarch", dir.path() / "a.pmarch");
    fs::create_symlink("a.pmarch", dir.path() / "b.pmarch");
    fs::create_symlink("self.pmarch", dir.path() / "self.pmarch");
    const std::string loop = "Too many levels of symbolic links (os error 40)";
    for (const char* name : {"a.pmarch", "self.pmarch"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(error(call("save_flowchart", Json{{"path", dir.file(name)}, {"data", "{}"}})),
                  "Failed to save: " + loop);
        EXPECT_EQ(error(call("save_text_file", Json{{"path", dir.file(name)}, {"content", "x"}})),
                  "Failed to write file: " + loop);
        EXPECT_EQ(error(call("save_binary_file", Json{{"path", dir.file(name)}, {"base64Data", "AAAA"}})),
                  "Failed to create file: " + loop);
        EXPECT_EQ(error(call("load_flowchart", Json{{"path", dir.file(name)}})), "Failed to load: " + loop);
    }
    // read_symlink throws if the entry is no longer a link, so these checks also show that no save
    // renamed a file over it.
    EXPECT_EQ(fs::read_symlink(dir.path() / "a.pmarch"), "b.pmarch");
    EXPECT_EQ(fs::read_symlink(dir.path() / "b.pmarch"), "a.pmarch");
    EXPECT_EQ(fs::read_symlink(dir.path() / "self.pmarch"), "self.pmarch");
    // Three entries: the links alone, with no temporary left by a refused save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// A name whose bytes are not UTF-8 (Latin-1 "café") reaches the page in its escaped form and every
// file command takes that form back to the same file.
TEST_F(CommandTableTest, NamesThatAreNotUtf8KeepTheirBytes) {
    const std::string path = dir.file("caf\xE9.pmarch");
    dialogs.nextAnswer = path;
    const Json chosen = value(call("open_file_dialog", Json::object()));
    ASSERT_TRUE(chosen.is_string());
    const std::string page = chosen.get<std::string>();
    EXPECT_EQ(page, "file://" + dir.path().string() + "/caf%E9.pmarch");
    // The save dialog answers with the same escaped form.
    EXPECT_EQ(value(call("save_file_dialog", Json{{"defaultName", "x.pmarch"}})), Json(page));

    // Every command below takes the escaped form as its path, and the bytes land under the
    // original name, which readAll checks.
    EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", page}, {"data", "{}"}})));
    EXPECT_EQ(testing::readAll(path), "{}");
    EXPECT_EQ(text(call("load_flowchart", Json{{"path", page}})), Json("{}"));
    EXPECT_TRUE(value(call("file_fingerprint", Json{{"path", page}})).is_object());
    EXPECT_EQ(value(call("save_text_file", Json{{"path", page + ".svg"}, {"content", "<svg/>"}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path + ".svg"), "<svg/>");
    EXPECT_EQ(value(call("save_binary_file", Json{{"path", page + ".png"}, {"base64Data", "AAEC"}})), Json(nullptr));
    EXPECT_EQ(testing::readAll(path + ".png"), std::string("\x00\x01\x02", 3));
    // No file with the replacement character in its name appeared beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// "%E" has only one hex digit, so the page form cannot be decoded. Both commands refuse it as an
// argument error that names the command, and nothing is created.
TEST_F(CommandTableTest, MalformedEscapedPathTouchesNothing) {
    const std::string page = "file://" + dir.path().string() + "/caf%E.pmarch";
    EXPECT_EQ(error(call("save_flowchart", Json{{"path", page}, {"data", "{}"}})),
              "invalid args `path` for command `save_flowchart`: not a file path");
    EXPECT_EQ(error(call("load_flowchart", Json{{"path", page}})),
              "invalid args `path` for command `load_flowchart`: not a file path");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// What another program may do to a file between the editor's read and its next save.
struct DiskChange {
    // Used both for SCOPED_TRACE and as the base of the case's own file name.
    const char* name;
    // Runs after the load and before the checked save, standing in for the other program.
    void (*change)(const std::string& path);
    const char* expectedError;  // nothing: the file still matches and the save writes
};

// Sets access and modification time to the same second and nanosecond, so a fingerprint taken
// before a rewrite can be matched to the nanosecond.
void setMtime(const std::string& path, time_t sec, long nsec) {
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each entry changes the file in exactly one way that a size-and-time check alone could miss, or
// that it could catch. {"v":1} and {"v":2} are both 7 bytes, while {"v":10} is 8.
const DiskChange kDiskChanges[] = {
    {"untouched", [](const std::string&) {}, nullptr},
    // Same size and the old time put back: only the content tells.
    {"content",
     [](const std::string& path) {
         struct stat st {};
         ::stat(path.c_str(), &st);
         testing::writeAll(path, "{\"v\":2}");
         // With size and time restored, only the content differs.
         setMtime(path, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
     },
     "Failed to save: the file changed on disk"},
    {"size", [](const std::string& path) { testing::writeAll(path, "{\"v\":10}"); },
     "Failed to save: the file changed on disk"},
    {"mtime only", [](const std::string& path) { setMtime(path, 1'000'000'000, 5); },
     "Failed to save: the file changed on disk"},
    // Another file with the same bytes and time renamed into its place (what many editors do).
    {"replaced inode",
     [](const std::string& path) {
         struct stat st {};
         ::stat(path.c_str(), &st);
         const std::string other = path + ".new";
         testing::writeAll(other, testing::readAll(path));
         // The new file gets the old time before the rename, so the file at the path differs only
         // in being another inode.
         setMtime(other, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
         // rename swaps the path over to the new file in one step, and the original inode is gone
         // from the folder.
         ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
     },
     "Failed to save: the file changed on disk"},
    {"deleted", [](const std::string& path) { ::unlink(path.c_str()); },
     "Failed to save: the file was deleted on disk"},
};

// Every case starts from {"v":1}, loads it to get a fingerprint, applies its change, then saves
// with that fingerprint as `expected`. The untouched case must write and hand back a fingerprint
// that works for the next checked save. Every other case must be refused, leave the disk unchanged
// and leave no temporary.
TEST_F(CommandTableTest, SaveWithExpectedWritesOnlyOverTheFileItWasGiven) {
    for (const auto& c : kDiskChanges) {
        SCOPED_TRACE(c.name);
        // A separate file per case keeps earlier cases from affecting later ones.
        const std::string path = dir.file(std::string(c.name) + ".pmarch");
        testing::writeAll(path, "{\"v\":1}");
        const Json loaded = value(call("load_flowchart", Json{{"path", path}}));
        ASSERT_TRUE(fingerprintFromJson(loaded["fingerprint"]));
        c.change(path);
        // Records what the other program left, including no file at all in the deleted case, to
        // compare after the refused save.
        const bool existed = std::filesystem::exists(path);
        const std::string before = existed ? testing::readAll(path) : "";

        const CommandAnswer saved =
            call("save_flowchart", Json{{"path", path}, {"data", "mine"}, {"expected", loaded["fingerprint"]}});
        if (!c.expectedError) {
            ASSERT_TRUE(savedWithFingerprint(saved)) << value(saved);
            EXPECT_EQ(testing::readAll(path), "mine");
            // The answer describes the file now on disk: the next checked save goes through.
            const Json next =
                value(call("save_flowchart",
                           Json{{"path", path}, {"data", "mine again"}, {"expected", value(saved)["fingerprint"]}}));
            EXPECT_TRUE(next.is_object()) << next;
            // The fingerprint answered by the save and the one read by file_fingerprint must be
            // the same JSON, not just equivalent.
            EXPECT_EQ(value(call("file_fingerprint", Json{{"path", path}})), next["fingerprint"]);
            continue;
        }
        EXPECT_EQ(error(saved), c.expectedError);
        // Nothing written: the other program's file (or its absence) stays, and no temporary is left.
        EXPECT_EQ(std::filesystem::exists(path), existed);
        if (existed) {
            EXPECT_EQ(testing::readAll(path), before);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // rfind(prefix, 0) tests only whether the name starts with ".pmarch-tmp-".
            EXPECT_EQ(entry.path().filename().string().rfind(".pmarch-tmp-", 0), std::string::npos);
        }
        // Without `expected` the same save writes, as Save As does.
        EXPECT_TRUE(savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "mine"}})));
        EXPECT_EQ(testing::readAll(path), "mine");
    }
}

TEST_F(CommandTableTest, FingerprintOfAMissingFileIsNullAndBadExpectedIsRefused) {
    // A missing file answers null, not an error, while a folder gets load's error text.
    EXPECT_EQ(value(call("file_fingerprint", Json{{"path", dir.file("none.pmarch")}})), Json(nullptr));
    EXPECT_EQ(error(call("file_fingerprint", Json{{"path", dir.path().string()}})),
              "Failed to load: Is a directory (os error 21)");
    const std::string path = dir.file("a.pmarch");
    testing::writeAll(path, "{}");
    for (const Json& bad : {Json("x"), Json{{"size", 2}}, Json{{"size", -1}, {"mtimeNs", "1"}}}) {
        EXPECT_EQ(error(call("save_flowchart", Json{{"path", path}, {"data", "mine"}, {"expected", bad}})),
                  "invalid args `expected` for command `save_flowchart`: not a file fingerprint");
    }
    EXPECT_EQ(testing::readAll(path), "{}");
    // Null reads as no `expected`.
    EXPECT_TRUE(
        savedWithFingerprint(call("save_flowchart", Json{{"path", path}, {"data", "m"}, {"expected", nullptr}})));
}

}  // namespace
}  // namespace plotmarch
