#pragma once
// Work that waits for the disk runs away from the window's thread, so the window keeps drawing
// and answering while a file is written or read.

#include <functional>

namespace plotmarch {

class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    // Runs `work` on a worker thread, then `done` on the main thread. Jobs run one at a time in
    // the order they were given, and their `done` steps follow in that order, so two saves of
    // one file never overtake each other. `work` must touch only what it owns (it is destroyed
    // on the worker); `done` runs, and is destroyed, on the main thread.
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
};

}  // namespace plotmarch
