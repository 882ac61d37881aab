/*
 * Tests CloseGuard on a fake UI thread whose clock the test moves by hand. The fixture's ask
 * function counts each question to the page and keeps the reply callback so the test can answer
 * later. It returns a Pending whose destruction sets givenUp, and the close callback logs each
 * close as clean or not. The tests show that a page gets two seconds to answer and that an
 * unresponsive page is closed at once without being asked. They also show that end() and
 * destroying the guard make a late answer do nothing, and that no timer outlives a decision.
 */
#include "windows/close_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fake_ui_thread.h"

namespace plotmarch {
namespace {

using std::chrono::milliseconds;

struct CloseGuardTest : ::testing::Test {
    // Stands for the script the page is asked with; its handle reports when it is given up.
    struct Asking : Pending {
        explicit Asking(bool& flag) : givenUp(flag) {}
        // The guard lets go of a question by destroying this handle, which is how the tests see
        // that a timeout or end() gave it up.
        ~Asking() override { givenUp = true; }
        bool& givenUp;
    };

    testing::FakeUiThread thread;
    int asked = 0;
    bool givenUp = false;
    std::function<void(PageCloseAnswer)> answer;
    std::vector<bool> closes;  // one entry per close, true when clean
    CloseGuard guard{thread,
                     [this](std::function<void(PageCloseAnswer)> reply) -> std::unique_ptr<Pending> {
                         ++asked;
                         // Reset on each ask so that a flag left true by an earlier request cannot
                         // pass a later check.
                         givenUp = false;
                         answer = std::move(reply);
                         return std::make_unique<Asking>(givenUp);
                     },
                     [this](bool clean) { closes.push_back(clean); }};
};

TEST_F(CloseGuardTest, ThePagesAnswerDecidesAndATimelyAnswerIsNeverOverruled) {
    const struct {
        PageCloseAnswer answer;
        std::vector<bool> closes;
    } cases[] = {
        {PageCloseAnswer::KeepOpen, {}},
        {PageCloseAnswer::NothingToKeep, {true}},
        {PageCloseAnswer::NoAnswer, {false}},
    };
    for (const auto& c : cases) {
        CloseGuardTest::closes.clear();
        guard.request(true);
        // One millisecond short of the limit, so the answer that follows still counts as timely.
        thread.advance(milliseconds(1999));
        answer(c.answer);
        EXPECT_FALSE(guard.waiting());
        // Past the answer time: a page that keeps its window keeps it.
        thread.advance(milliseconds(5000));
        EXPECT_EQ(closes, c.closes) << static_cast<int>(c.answer);
        // Nothing is left queued on the fake thread, so answering also removed the pending
        // timeout.
        EXPECT_EQ(thread.waiting(), 0u);
    }
}

TEST_F(CloseGuardTest, APageThatDoesNotAnswerInTwoSecondsIsNotWaitedFor) {
    guard.request(true);
    // A second request while the page is being asked changes nothing.
    guard.request(true);
    EXPECT_EQ(asked, 1);
    thread.advance(milliseconds(1999));
    EXPECT_TRUE(closes.empty());
    // The 2000th millisecond ends the wait and closes the window as not clean.
    thread.advance(milliseconds(1));
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_TRUE(givenUp);
    // The late answer closes nothing twice.
    answer(PageCloseAnswer::NothingToKeep);
    EXPECT_EQ(closes, std::vector<bool>{false});
}

TEST_F(CloseGuardTest, AnUnresponsivePageIsNotAsked) {
    guard.request(false);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_EQ(thread.waiting(), 0u);
}

TEST_F(CloseGuardTest, EndingTheWaitIgnoresALateAnswerAndTheNextRequestAsksAgain) {
    guard.request(true);
    guard.end();  // the page died
    EXPECT_TRUE(givenUp);
    answer(PageCloseAnswer::NothingToKeep);
    thread.advance(milliseconds(5000));
    EXPECT_TRUE(closes.empty());

    guard.request(true);
    EXPECT_EQ(asked, 2);
    answer(PageCloseAnswer::NothingToKeep);
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(CloseGuardTest, AnAnswerAfterTheGuardIsGoneIsHarmless) {
    std::function<void(PageCloseAnswer)> late;
    {
        CloseGuard shortLived(
            thread,
            [&](std::function<void(PageCloseAnswer)> reply) -> std::unique_ptr<Pending> {
                late = std::move(reply);
                // The guard gets no handle here, so it has nothing to destroy when it gives up.
                return nullptr;
            },
            [this](bool clean) { closes.push_back(clean); });
        shortLived.request(true);
    }
    // The reply callback outlives the guard, and calling it must neither close a window nor reach
    // the destroyed guard.
    late(PageCloseAnswer::NothingToKeep);
    thread.advance(milliseconds(5000));
    EXPECT_TRUE(closes.empty());
}

}  // namespace
}  // namespace plotmarch
