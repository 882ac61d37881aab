#pragma once
// The background runner on GLib: one worker thread takes the jobs in order; each finished job's
// answer step is handed to the main context of the thread that made the runner.

#include <glib.h>

#include <memory>
#include <thread>

#include "platform/background.h"

namespace plotmarch {

class GlibBackgroundRunner : public BackgroundRunner {
public:
    GlibBackgroundRunner();
    // Finishes every job given so far (a save in progress is never cut off), then stops.
    ~GlibBackgroundRunner() override;
    GlibBackgroundRunner(const GlibBackgroundRunner&) = delete;
    GlibBackgroundRunner& operator=(const GlibBackgroundRunner&) = delete;

    void run(std::function<void()> work, std::function<void()> done) override;

private:
    struct Shared;
    static void workLoop(std::shared_ptr<Shared> shared);
    static gboolean deliver(gpointer shared);

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace plotmarch
