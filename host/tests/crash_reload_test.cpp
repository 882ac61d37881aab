/*
 * Tests how CrashReload spaces out page reloads after repeated crashes, whether the latest
 * committed load counts as crashed, and that a pending reload is dropped when the object is
 * destroyed. A FakeUiThread supplies the clock, so each test moves time by hand and counts reloads
 * through the callback the fixture passes in.
 */
#include "windows/crash_reload.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fake_ui_thread.h"

namespace plotmarch {
namespace {

using std::chrono::milliseconds;

struct CrashReloadTest : ::testing::Test {
    testing::FakeUiThread thread;
    int reloads = 0;
    // Held in an optional so a test can destroy it with reset() mid-wait while the fake thread
    // lives on.
    std::optional<CrashReload> crash{std::in_place, thread, [this] { ++reloads; }};

    // How long after a crash the page is loaded again (within an hour).
    milliseconds pauseAfterCrash() {
        const int before = reloads;
        crash->pageDied();
        for (milliseconds waited{0}; waited <= milliseconds(3600000); waited += milliseconds(250)) {
            // The first pass advances by zero to run a reload posted for at once, so waited reads
            // 0 for it; later passes step 250 ms, so a pause is measured to the nearest 250 ms,
            // and -1 means none within the hour.
            thread.advance(waited == milliseconds(0) ? milliseconds(0) : milliseconds(250));
            if (reloads > before) return waited;
        }
        return milliseconds(-1);
    }
};

TEST_F(CrashReloadTest, APageThatKeepsDyingWaitsLongerEachTimeUpToThirtySeconds) {
    std::vector<milliseconds> pauses;
    for (int i = 0; i < 9; ++i) pauses.push_back(pauseAfterCrash());
    const std::vector<milliseconds> expected = {milliseconds(0),     milliseconds(1000),  milliseconds(2000),
                                                milliseconds(4000),  milliseconds(8000),  milliseconds(16000),
                                                milliseconds(30000), milliseconds(30000), milliseconds(30000)};
    EXPECT_EQ(pauses, expected);
    // A minute of quiet: the next crash reloads at once again.
    thread.advance(milliseconds(60000));
    // After a minute without a crash the backoff starts over: 0, then 1000.
    EXPECT_EQ(pauseAfterCrash(), milliseconds(0));
    EXPECT_EQ(pauseAfterCrash(), milliseconds(1000));
}

TEST_F(CrashReloadTest, OnlyTheLoadAfterTheCrashCountsAsCrashed) {
    EXPECT_FALSE(crash->loadCommitted());
    crash->pageDied();
    thread.advance(milliseconds(0));
    EXPECT_TRUE(crash->loadCommitted());
    EXPECT_TRUE(crash->crashed());
    EXPECT_FALSE(crash->loadCommitted());
    EXPECT_FALSE(crash->crashed());
}

TEST_F(CrashReloadTest, CrashesBeforeTheReloadGiveOneReloadAndAGoneWindowNone) {
    crash->pageDied();
    // The second crash replaces the pending reload with one at the next backoff step, 1000 ms, so
    // only one reload runs.
    crash->pageDied();  // again before the main loop ran the first reload
    thread.advance(milliseconds(999));
    EXPECT_EQ(reloads, 0);
    thread.advance(milliseconds(1));
    EXPECT_EQ(reloads, 1);
    thread.advance(milliseconds(60000));
    EXPECT_EQ(reloads, 1);

    thread.advance(milliseconds(1000));
    crash->pageDied();
    crash.reset();  // the window closed while waiting
    thread.advance(milliseconds(60000));
    EXPECT_EQ(reloads, 1);
    // No task left waiting shows that destruction cancelled the scheduled reload.
    EXPECT_EQ(thread.waiting(), 0u);
}

}  // namespace
}  // namespace plotmarch
