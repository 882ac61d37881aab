#include "gtk/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace plotmarch {
namespace {

// A main context of the test's own, pushed as this thread's default while the runner is made.
class MainContext {
public:
    MainContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~MainContext() {
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    // Iterates until `ready` holds; false after a generous time without it.
    template <typename Ready>
    bool spinUntil(Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            g_main_context_iteration(context_, FALSE);
            std::this_thread::yield();
        }
        return true;
    }

private:
    GMainContext* context_;
};

TEST(GlibBackgroundRunner, WorksOnAWorkerAndAnswersOnTheMainThreadInOrder) {
    MainContext main;
    const auto mainThread = std::this_thread::get_id();
    constexpr int kJobs = 40;
    std::vector<std::thread::id> workers(kJobs);
    std::vector<int> order;
    std::atomic<int> worked{0};
    bool answeredOffMain = false;
    {
        GlibBackgroundRunner runner;
        for (int i = 0; i < kJobs; ++i) {
            runner.run(
                [&workers, &worked, i] {
                    workers[i] = std::this_thread::get_id();
                    // Each job starts only when the one before it ended.
                    EXPECT_EQ(worked.fetch_add(1), i);
                },
                [&, i] {
                    answeredOffMain |= std::this_thread::get_id() != mainThread;
                    order.push_back(i);
                });
        }
        // Answers wait for the main loop: none arrives while it does not run.
        EXPECT_TRUE(order.empty());
        ASSERT_TRUE(main.spinUntil([&] { return order.size() == kJobs; }));
    }
    EXPECT_FALSE(answeredOffMain);
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_NE(workers[i], mainThread);
    }
}

TEST(GlibBackgroundRunner, FinishesQueuedWorkBeforeItIsGone) {
    MainContext main;
    std::atomic<int> finished{0};
    {
        GlibBackgroundRunner runner;
        for (int i = 0; i < 3; ++i) {
            runner.run(
                [&finished] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                },
                [] {});
        }
    }
    EXPECT_EQ(finished.load(), 3);
    // The undelivered answers are dropped with the context, not run later elsewhere.
}

}  // namespace
}  // namespace plotmarch
