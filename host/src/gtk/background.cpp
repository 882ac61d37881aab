/*
 * Runs jobs one at a time on a single worker thread and hands each job's done step back to the
 * main context of the thread that built the runner. The runner, the worker and every attached idle
 * source each hold the Shared state through their own shared_ptr. The worker takes jobs in order,
 * runs the work, queues the done step, and attaches an idle source only when none is pending.
 * deliver then runs every queued step in one pass. The destructor sets stopping, and the worker
 * drains the queue before it returns.
 */
#include "gtk/background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "gtk/gobject_ptr.h"

namespace plotmarch {

struct GlibBackgroundRunner::Shared {
    explicit Shared(GMainContext* mainContext) : context(mainContext) {}

    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };

    GHandle<GMainContext, g_main_context_unref> context;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;                        // waiting for the worker
    std::deque<std::function<void()>> finished;  // waiting for the main thread
    // True from the moment an idle source is attached until deliver swaps the queue out. For
    // example, three jobs that finish before the main loop wakes attach one source, and it runs
    // all three steps.
    bool deliveryPending = false;
    bool stopping = false;
};

GlibBackgroundRunner::GlibBackgroundRunner()
    : shared_(std::make_shared<Shared>(g_main_context_ref_thread_default())),
      worker_(&GlibBackgroundRunner::workLoop, shared_) {}

GlibBackgroundRunner::~GlibBackgroundRunner() {
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    worker_.join();
}

void GlibBackgroundRunner::run(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        shared_->jobs.push_back({std::move(work), std::move(done)});
    }
    shared_->wake.notify_one();
}

void GlibBackgroundRunner::workLoop(std::shared_ptr<Shared> shared) {
    for (;;) {
        Shared::Job job;
        {
            std::unique_lock<std::mutex> hold(shared->mutex);
            shared->wake.wait(hold, [&] { return !shared->jobs.empty() || shared->stopping; });
            // This is only reached empty once stopping is set, so jobs given before destruction
            // still run.
            if (shared->jobs.empty()) return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        try {
            job.work();
        } catch (...) {
            // The work answers its own failures; nothing may end the worker.
        }
        // Destroys what the work captured here on the worker, before the done step is queued and
        // can run on the main thread.
        job.work = nullptr;

        bool schedule = false;
        {
            std::lock_guard<std::mutex> hold(shared->mutex);
            shared->finished.push_back(std::move(job.done));
            // Gives the old flag, so only the first finisher since the last delivery attaches a
            // source.
            schedule = !std::exchange(shared->deliveryPending, true);
        }
        if (schedule) {
            // An idle source, not g_main_context_invoke: that could run the step right here on
            // the worker when the main loop happens not to hold the context.
            const GHandle<GSource, g_source_unref> source(g_idle_source_new());
            g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
            // A heap copy of the shared_ptr keeps Shared alive as long as the source does. The
            // destroy notify deletes it, even after the runner is gone.
            auto held = std::make_unique<std::shared_ptr<Shared>>(shared);
            g_source_set_callback(source.get(), &GlibBackgroundRunner::deliver, held.release(),
                                  [](gpointer p) { delete static_cast<std::shared_ptr<Shared>*>(p); });
            g_source_attach(source.get(), shared->context.get());
        }
    }
}

gboolean GlibBackgroundRunner::deliver(gpointer data) {
    Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
    std::deque<std::function<void()>> steps;
    {
        std::lock_guard<std::mutex> hold(shared.mutex);
        steps.swap(shared.finished);
        // Cleared under the lock with the swap, so a job that finishes afterwards attaches a new
        // source instead of adding to a queue that was already taken.
        shared.deliveryPending = false;
    }
    for (auto& step : steps) {
        try {
            step();
        } catch (...) {
            // No exception crosses into GLib; the other steps still run.
        }
        // Frees each step's captures right after it runs.
        step = nullptr;
    }
    return G_SOURCE_REMOVE;
}

}  // namespace plotmarch
