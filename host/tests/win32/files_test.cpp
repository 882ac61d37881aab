/*
 * Drives the Windows file layer directly under UTF-8 paths such as the page sends. The checked and
 * unchecked replace functions must write the new content or, on refusal or failure, leave the old
 * file untouched with nothing beside it. readWholeFile's fingerprint must equal the one a write
 * answered, and describeOsError must give the system text with an "(os error N)" tail. A WriteOps
 * of stub write, flush and replace functions forces each failure in turn.
 */
#include "commands/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/os_error.h"

namespace plotmarch {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards; paths are handed over as UTF-8, as the page sends them.
struct Win32FilesTest : ::testing::Test {
    // The folder name is random per fixture, and every test's files go inside it.
    Win32FilesTest() {
        std::random_device random;
        dir = fs::temp_directory_path() / ("plotmarch-test-" + std::to_string(random()));
        fs::create_directories(dir);
    }
    ~Win32FilesTest() override {
        for (const auto& entry : fs::directory_iterator(dir)) {
            // A read-only file left by a test would make remove_all fail, so every entry's
            // attributes are reset first.
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir);
    }
    std::string utf8(const fs::path& path) const {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    // A char8_t literal is taken as UTF-8 whatever the process's code page.
    fs::path named(const char8_t* name) const { return dir / fs::path(name); }
    std::string contents(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Lists the folder, so a test can show that no temporary or extra file remains.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(utf8(entry.path().filename()));
        return names;
    }

    fs::path dir;
};

TEST_F(Win32FilesTest, WritesAndReplacesUnderAUnicodeNameAndReadsTheSameFingerprintBack) {
    const fs::path file = named(u8"流程图 ü.pmarch");
    const WriteOutcome first = replaceFileChecked(utf8(file), "first", std::nullopt);
    ASSERT_FALSE(first.error) << first.error->description;
    const WriteOutcome second = replaceFileChecked(utf8(file), "second text", first.fingerprint);
    ASSERT_FALSE(second.error) << second.error->description;
    EXPECT_EQ(contents(file), "second text");

    const ReadResult read = readWholeFile(utf8(file));
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_EQ(read.bytes, "second text");
    ASSERT_TRUE(read.fingerprint && second.fingerprint);
    EXPECT_EQ(*read.fingerprint, *second.fingerprint);
    // 11 is the length of "second text".
    EXPECT_EQ(read.fingerprint->size, 11u);
    // Nothing left beside it.
    EXPECT_EQ(entries(), std::vector<std::string>{utf8(file.filename())});
}

TEST_F(Win32FilesTest, ACheckedWriteKeepsAnotherProgramsChangeAndNamesADeletion) {
    const fs::path file = named(u8"a.pmarch");
    const WriteOutcome written = replaceFileChecked(utf8(file), "ours", std::nullopt);
    ASSERT_TRUE(written.fingerprint);
    // Another program rewrites the file with a different length, so the earlier fingerprint no
    // longer matches.
    std::ofstream(file, std::ios::binary) << "theirs, longer";

    const WriteOutcome refused = replaceFileChecked(utf8(file), "ours again", written.fingerprint);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->stage, FileError::Stage::Changed);
    EXPECT_EQ(contents(file), "theirs, longer");

    fs::remove(file);
    const WriteOutcome gone = replaceFileChecked(utf8(file), "ours again", written.fingerprint);
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->stage, FileError::Stage::Deleted);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Win32FilesTest, RefusalsUseTheSystemsWordingAndChangeNothing) {
    const fs::path readOnly = named(u8"locked.pmarch");
    std::ofstream(readOnly, std::ios::binary) << "kept";
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directories(named(u8"folder"));
    // Both a read-only file and a folder as target yield access denied, in the system's own words.
    const std::string accessDenied = describeOsError(ERROR_ACCESS_DENIED);

    const struct {
        std::string path;
        std::string error;
    } writes[] = {
        {utf8(readOnly), accessDenied},
        {utf8(named(u8"folder")), accessDenied},
        {utf8(named(u8"no such folder")) + "\\x.pmarch", describeOsError(ERROR_PATH_NOT_FOUND)},
        {std::string("bad\xff.pmarch"), kInvalidPath},
        {std::string("a\0b", 3), kInvalidPath},
    };
    for (const auto& c : writes) {
        const std::optional<FileError> error = replaceFile(c.path, "new");
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->description, c.error) << c.path;
    }
    EXPECT_EQ(contents(readOnly), "kept");

    const ReadResult missing = readWholeFile(utf8(named(u8"missing.pmarch")));
    // missing is set only for a file that is not there. A folder gives an error with missing
    // false, so callers can tell "not there" apart from "cannot be read".
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.error, describeOsError(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(readWholeFile(utf8(named(u8"folder"))).missing);
    EXPECT_TRUE(readWholeFile(utf8(named(u8"folder"))).error);
}

TEST(Win32OsError, TheSystemsTextInTheHostsTemplate) {
    // For every code, whatever its message, the text must be longer than the tail, end with it,
    // and have no line breaks left from the system's message.
    for (const int code : {2, 5, 112, 0x7FFFFFF0}) {
        const std::string text = describeOsError(code);
        const std::string tail = " (os error " + std::to_string(code) + ")";
        ASSERT_GT(text.size(), tail.size()) << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

// Each stub fails the way a system call does, returning 0 after SetLastError, so the code under
// test must take the error from the last-error value.
int failingWrite(void*, const void*, unsigned long, unsigned long*) {
    SetLastError(ERROR_DISK_FULL);
    return 0;
}
// Reports success with nothing written. The expected kWriteZero shows the write loop stops with an
// error rather than retrying.
int zeroWrite(void*, const void*, unsigned long, unsigned long* written) {
    *written = 0;
    return 1;
}
int failingFlush(void*) {
    SetLastError(ERROR_DISK_FULL);
    return 0;
}
int failingReplace(const wchar_t*, const wchar_t*) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return 0;
}

// Every case breaks one step and must be reported at stage Write with that step's error. The same
// file serves all cases, so each one also shows that earlier cases left the old content and no
// temporary.
TEST_F(Win32FilesTest, AFailedWriteKeepsTheOldContentAndLeavesNoTemporary) {
    const WriteOps& sys = systemWriteOps();
    const struct {
        const char* name;
        WriteOps ops;
        std::string error;
    } cases[] = {
        {"write error", {failingWrite, sys.flush, sys.replace}, describeOsError(ERROR_DISK_FULL)},
        {"no progress", {zeroWrite, sys.flush, sys.replace}, kWriteZero},
        {"flush error", {sys.write, failingFlush, sys.replace}, describeOsError(ERROR_DISK_FULL)},
        {"replace error", {sys.write, sys.flush, failingReplace}, describeOsError(ERROR_SHARING_VIOLATION)},
    };
    const fs::path file = named(u8"doc.pmarch");
    std::ofstream(file, std::ios::binary) << "old";
    for (const auto& c : cases) {
        const std::optional<FileError> error = replaceFile(utf8(file), "new content", c.ops);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->stage, FileError::Stage::Write) << c.name;
        EXPECT_EQ(error->description, c.error) << c.name;
        EXPECT_EQ(contents(file), "old") << c.name;
        EXPECT_EQ(entries(), std::vector<std::string>{"doc.pmarch"}) << c.name;
    }
}

}  // namespace
}  // namespace plotmarch
