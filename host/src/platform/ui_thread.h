#pragma once
// The window's thread as the host's logic sees it: a monotonic clock, timers, and a way to hand
// work over to it. Toolkit backends implement it on their main loop; tests drive a fake by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace plotmarch {

// Something that will call back later; destroying it first means the call never comes.
class Pending {
public:
    virtual ~Pending() = default;
};

class UiThread {
public:
    virtual ~UiThread() = default;
    // Time on a clock that only moves forward, from an arbitrary start.
    virtual std::chrono::milliseconds now() const = 0;
    // Runs `task` once on this thread after `delay`, unless the returned handle is destroyed first.
    virtual std::unique_ptr<Pending> after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs `task` on this thread soon, never from inside this call. May be called from any thread.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace plotmarch
