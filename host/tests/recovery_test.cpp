#include "windows/recovery.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>

#include "test_dir.h"

namespace plotmarch {
namespace {

using testing::TempDir;

TEST(RecoveryFileName, RoundTripsAndRejectsOtherNames) {
    EXPECT_EQ(recoveryFileName({1234, 2}), "window-1234-2.json");
    EXPECT_EQ(parseRecoveryFileName("window-1234-2.json"), (RecoveryOwner{1234, 2}));
    for (const char* other : {"window-1234.json", "window--2.json", "window-1234-2.json.tmp", ".window-1-2.json.x1",
                              "window-01-2.json", "window-1-0.json", "window-1-2-3.json", "window-a-2.json",
                              "window-99999999999999999999-1.json", "window-1-2.jso", "settings.json"}) {
        EXPECT_EQ(parseRecoveryFileName(other), std::nullopt) << other;
    }
}

TEST(RecoveryText, RoundTripsAndRefusesOtherShapes) {
    const RecoveryCopy copy{1700000000123, std::string("/home/u/流程.pmarch"), "{\"nodes\":[],\"edges\":[]}\n"};
    const std::string text = recoveryText(copy);
    EXPECT_EQ(text.rfind("{\"version\":1,\"time\":1700000000123,\"path\":\"/home/u/流程.pmarch\",\"data\":", 0), 0u);
    const auto back = parseRecoveryText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time, copy.time);
    EXPECT_EQ(back->path, copy.path);
    EXPECT_EQ(back->data, copy.data);
    EXPECT_EQ(parseRecoveryText(recoveryText({5, std::nullopt, "x"}))->path, std::nullopt);

    for (const char* bad : {"", "[]", "{\"version\":2,\"time\":1,\"path\":null,\"data\":\"x\"}",
                            "{\"version\":1,\"time\":\"1\",\"path\":null,\"data\":\"x\"}",
                            "{\"version\":1,\"time\":1,\"path\":3,\"data\":\"x\"}",
                            "{\"version\":1,\"time\":1,\"path\":null}", "{\"version\":1,\"time\":1,\"path\":null,"}) {
        EXPECT_EQ(parseRecoveryText(bad), std::nullopt) << bad;
    }
}

TEST(RecoveryOrphans, OldestWhoseOwnerIsGone) {
    const auto gone = [](const RecoveryOwner& owner) { return owner.pid == 300 || owner.window == 7; };
    const std::vector<RecoveryCandidate> files = {
        {"a", {200, 1}, {10, {}, "live other process"}},   {"b", {100, 1}, {20, {}, "own open window"}},
        {"c", {300, 1}, {40, {}, "dead process, newer"}},  {"d", {100, 7}, {30, {}, "own closed window"}},
        {"e", {300, 2}, {50, {}, "dead process, newest"}},
    };
    EXPECT_EQ(chooseOrphan(files, gone)->name, "d");
    EXPECT_EQ(chooseOrphan({files[0], files[1], files[2]}, gone)->name, "c");
    EXPECT_EQ(chooseOrphan({files[0], files[1]}, gone), std::nullopt);
}

class RecoveryFolderTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::string dir = (tmp.path() / "data" / "recovery").string();
    static constexpr std::uint64_t kLimit = 1000;
};

// Copies of other processes, made by hand as a crashed program leaves them.
void leaveCopy(const std::string& dir, long pid, int window, const RecoveryCopy& copy) {
    std::filesystem::create_directories(dir);
    testing::writeAll(dir + "/" + recoveryFileName({pid, window}), recoveryText(copy));
}

// Another program's windows, as seen from this one: a copy is offered only once its window let go.
TEST_F(RecoveryFolderTest, ACopyIsOfferedOnlyOnceItsWindowLetGo) {
    RecoveryFolder other(dir, 900, kLimit);
    const int open = other.openWindow();
    ASSERT_EQ(other.write(open, {5, {}, "open elsewhere"}), std::nullopt);
    EXPECT_FALSE(ownerGone(dir, {900, open}));

    RecoveryFolder next(dir, 400, kLimit);
    const int w = next.openWindow();
    EXPECT_EQ(next.take(w).copy, std::nullopt);
    other.closeWindow(open);
    EXPECT_TRUE(ownerGone(dir, {900, open}));
    EXPECT_EQ(next.take(w).copy->data, "open elsewhere");
    // Taken over: no file of the other window is left, and this window's lock still holds.
    EXPECT_FALSE(std::filesystem::exists(other.pathOf(open)));
    EXPECT_FALSE(ownerGone(dir, {400, w}));
}

#ifndef _WIN32
TEST_F(RecoveryFolderTest, LivenessIsTheWindowsLockNotTheProcessId) {
    // The id of a process that runs now (this test), as after a reboot another program has it, but no lock:
    // the copy is offered. A copy whose window still holds its lock (another process) is not.
    leaveCopy(dir, static_cast<long>(getppid()), 1, {10, {}, "id reused"});
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoveryFolder live(dir, 900, kLimit);
        const int w = live.openWindow();
        live.write(w, {5, {}, "open elsewhere"});
        char c = 0;
        [[maybe_unused]] auto written = ::write(ready[1], "x", 1);
        [[maybe_unused]] auto read = ::read(release[0], &c, 1);
        _exit(0);  // killed, as far as its lock is concerned: no destructor runs
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    RecoveryFolder next(dir, 400, kLimit);
    const int first = next.openWindow(), second = next.openWindow();
    EXPECT_EQ(next.take(first).copy->data, "id reused");
    EXPECT_EQ(next.take(second).copy, std::nullopt);  // the older copy's window is alive

    // Its process ends without cleaning up (and is not reaped yet): the lock goes with it.
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    for (int i = 0; i < 200 && !ownerGone(dir, {900, 1}); ++i) usleep(10000);
    EXPECT_EQ(next.take(second).copy->data, "open elsewhere");
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}
#endif

TEST_F(RecoveryFolderTest, OwnFileIsWrittenTakenAndDiscarded) {
    RecoveryFolder folder(dir, 100, kLimit);
    const int w = folder.openWindow();
    EXPECT_EQ(folder.take(w).copy, std::nullopt);
    ASSERT_EQ(folder.write(w, {5, "/x.pmarch", "first"}), std::nullopt);
    ASSERT_EQ(folder.write(w, {6, std::nullopt, "second"}), std::nullopt);
    EXPECT_EQ(testing::readAll(dir + "/window-100-" + std::to_string(w) + ".json"),
              "{\"version\":1,\"time\":6,\"path\":null,\"data\":\"second\"}");
    // Taken again after a reload of the page: the window keeps its copy.
    EXPECT_EQ(folder.take(w).copy->data, "second");
    EXPECT_EQ(folder.take(w).copy->data, "second");
    folder.discard(w);
    folder.discard(w);
    folder.closeWindow(w);
    EXPECT_TRUE(std::filesystem::is_empty(dir));  // the lock file goes with the window
}

TEST_F(RecoveryFolderTest, AnOrphanIsOfferedToOneWindowOnly) {
    RecoveryCopy lost{7, "/a.pmarch", "lost work"};
    lost.fingerprint = R"({"size":3,"hash":"h"})";
    leaveCopy(dir, 300, 1, lost);
    testing::writeAll(dir + "/window-301-1.json", "not a copy");  // recent: never touched

    RecoveryFolder next(dir, 400, kLimit);
    const int first = next.openWindow(), second = next.openWindow();
    const auto taken = next.take(first).copy;
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->data, "lost work");
    EXPECT_EQ(taken->path, "/a.pmarch");
    EXPECT_EQ(taken->fingerprint, lost.fingerprint);
    EXPECT_EQ(next.take(second).copy, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(next.pathOf(first)));
    EXPECT_FALSE(std::filesystem::exists(dir + "/window-300-1.json"));
    EXPECT_EQ(testing::readAll(dir + "/window-301-1.json"), "not a copy");

    // A window closed without a clean answer leaves its copy to the next window of the same process.
    next.closeWindow(first);
    const int third = next.openWindow();
    EXPECT_EQ(next.take(third).copy->data, "lost work");
}

TEST_F(RecoveryFolderTest, OversizeCopiesAreSetAsideAndOldUnreadableOnesRemoved) {
    leaveCopy(dir, 300, 1, {1, {}, std::string(kLimit, 'x')});
    leaveCopy(dir, 300, 2, {2, {}, "small"});
    testing::writeAll(dir + "/window-300-3.json", "torn");
    testing::writeAll(dir + "/window-300-4.json", "torn, old");
    testing::writeAll(dir + "/notes.json", "not ours, old");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 31);
    std::filesystem::last_write_time(dir + "/window-300-4.json", old);
    std::filesystem::last_write_time(dir + "/notes.json", old);

    RecoveryFolder next(dir, 400, kLimit);
    const int w = next.openWindow();
    const TakenCopy taken = next.take(w);
    EXPECT_EQ(taken.copy->data, "small");  // the older, oversize copy is not offered...
    ASSERT_EQ(taken.setAside.size(), 1u);  // ...but kept under another name, and told
    EXPECT_EQ(taken.setAside[0], (std::filesystem::path(dir) / "window-300-1.json.too-large").string());
    EXPECT_TRUE(std::filesystem::exists(taken.setAside[0]));
    EXPECT_TRUE(std::filesystem::exists(dir + "/window-300-3.json"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/window-300-4.json"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/notes.json"));
}

}  // namespace
}  // namespace plotmarch
