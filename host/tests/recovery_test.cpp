#include "windows/recovery.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const long own = 100;
    const auto alive = [](long pid) { return pid == 100 || pid == 200; };
    const std::vector<RecoveryCandidate> files = {
        {"a", {200, 1}, {10, {}, "live other process"}},   {"b", {100, 1}, {20, {}, "own open window"}},
        {"c", {300, 1}, {40, {}, "dead process, newer"}},  {"d", {100, 7}, {30, {}, "own closed window"}},
        {"e", {300, 2}, {50, {}, "dead process, newest"}},
    };
    EXPECT_EQ(chooseOrphan(files, own, {1}, alive)->name, "d");
    EXPECT_EQ(chooseOrphan(files, own, {1, 7}, alive)->name, "c");
    EXPECT_EQ(chooseOrphan({files[0], files[1]}, own, {1}, alive), std::nullopt);
    EXPECT_TRUE(processAlive(::getpid()));
}

class RecoveryFolderTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::string dir = (tmp.path() / "data" / "recovery").string();
};

TEST(RecoveryOrphans, AKilledProgramNotYetReapedCountsAsGone) {
    EXPECT_TRUE(processAlive(getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // Not reaped yet: the child is a zombie, whose windows are gone.
    for (int i = 0; i < 200 && processAlive(child); ++i) usleep(10000);
    EXPECT_FALSE(processAlive(child));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(processAlive(child));
}

TEST_F(RecoveryFolderTest, OwnFileIsWrittenTakenAndDiscarded) {
    RecoveryFolder folder(dir, 100, [](long) { return true; });
    const int w = folder.openWindow();
    EXPECT_EQ(folder.take(w), std::nullopt);  // no folder yet
    ASSERT_EQ(folder.write(w, {5, "/x.pmarch", "first"}), std::nullopt);
    ASSERT_EQ(folder.write(w, {6, std::nullopt, "second"}), std::nullopt);
    EXPECT_EQ(testing::readAll(dir + "/window-100-" + std::to_string(w) + ".json"),
              "{\"version\":1,\"time\":6,\"path\":null,\"data\":\"second\"}");
    // Taken again after a reload of the page: the window keeps its copy.
    EXPECT_EQ(folder.take(w)->data, "second");
    EXPECT_EQ(folder.take(w)->data, "second");
    folder.discard(w);
    folder.discard(w);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(RecoveryFolderTest, AnOrphanIsOfferedToOneWindowOnly) {
    RecoveryFolder crashed(dir, 300, [](long) { return true; });
    const int old = crashed.openWindow();
    ASSERT_EQ(crashed.write(old, {7, "/a.pmarch", "lost work"}), std::nullopt);
    testing::writeAll(dir + "/window-301-1.json", "not a copy");  // never touched

    RecoveryFolder next(dir, 400, [](long pid) { return pid == 400; });
    const int first = next.openWindow(), second = next.openWindow();
    const auto taken = next.take(first);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->data, "lost work");
    EXPECT_EQ(taken->path, "/a.pmarch");
    EXPECT_EQ(next.take(second), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(next.pathOf(first)));
    EXPECT_FALSE(std::filesystem::exists(dir + "/window-300-1.json"));
    EXPECT_EQ(testing::readAll(dir + "/window-301-1.json"), "not a copy");

    // A window closed without a clean answer leaves its copy to the next window of the same process.
    next.closeWindow(first);
    const int third = next.openWindow();
    EXPECT_EQ(next.take(third)->data, "lost work");
}

}  // namespace
}  // namespace plotmarch
