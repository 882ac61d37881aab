#pragma once
// A UI thread whose clock moves only when the test says so.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/ui_thread.h"

namespace plotmarch::testing {

class FakeUiThread : public UiThread {
public:
    std::chrono::milliseconds now() const override { return now_; }

    std::unique_ptr<Pending> after(std::chrono::milliseconds delay, std::function<void()> task) override {
        const long id = ++lastId_;
        tasks_.emplace(id, Task{now_ + delay, std::move(task)});
        return std::make_unique<Handle>(*this, id);
    }

    void post(std::function<void()> task) override { after(std::chrono::milliseconds(0), std::move(task)); }

    // Moves the clock on, running every task that comes due on the way, in time order.
    void advance(std::chrono::milliseconds by) {
        const auto until = now_ + by;
        for (;;) {
            auto next = tasks_.end();
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
                if (it->second.due <= until && (next == tasks_.end() || it->second.due < next->second.due)) next = it;
            }
            if (next == tasks_.end()) break;
            now_ = std::max(now_, next->second.due);
            // Taken out first: the task may drop its own handle or add new tasks.
            std::function<void()> task = std::move(next->second.run);
            tasks_.erase(next);
            task();
        }
        now_ = until;
    }
    size_t waiting() const { return tasks_.size(); }

private:
    struct Task {
        std::chrono::milliseconds due;
        std::function<void()> run;
    };
    class Handle : public Pending {
    public:
        Handle(FakeUiThread& thread, long id) : thread_(thread), id_(id) {}
        ~Handle() override { thread_.tasks_.erase(id_); }

    private:
        FakeUiThread& thread_;
        long id_;
    };

    std::chrono::milliseconds now_{1000000};
    long lastId_ = 0;
    std::map<long, Task> tasks_;
};

}  // namespace plotmarch::testing
