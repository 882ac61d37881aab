#pragma once
// What a user's request to close a window does. The page is asked whether it has edits to keep;
// it may keep the window open (and ask the user itself), let it go, or fail to answer in time,
// in which case the window closes and its recovery copy stays.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/ui_thread.h"

namespace plotmarch {

enum class PageCloseAnswer {
    KeepOpen,       // the page has edits and asks the user; it closes the window itself later
    NothingToKeep,  // close, and the recovery copy goes
    NoAnswer,       // the script failed: close, but keep the copy
};

class CloseGuard {
public:
    // A page that does not answer the close request in this time is not waited for.
    static constexpr std::chrono::milliseconds kAnswerTime{2000};

    // Asks the page; `answer` is called at most once. Destroying the returned handle gives up asking.
    using AskPage = std::function<std::unique_ptr<Pending>(std::function<void(PageCloseAnswer)> answer)>;
    // Closes the window without asking again; `clean` when the recovery copy may go.
    using Close = std::function<void(bool clean)>;

    CloseGuard(UiThread& thread, AskPage ask, Close close);
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;

    // The user asked to close the window. A request while the page is being asked changes nothing.
    void request(bool pageResponsive);
    // The page died or the window is going: a wait ends, and a late answer is ignored.
    void end();
    bool waiting() const { return timer_ != nullptr; }

private:
    void answered(PageCloseAnswer answer);

    UiThread& thread_;
    AskPage ask_;
    Close close_;
    std::unique_ptr<Pending> timer_;
    std::unique_ptr<Pending> asking_;
    // Tells the callbacks handed out whether this guard still exists.
    std::shared_ptr<CloseGuard*> alive_ = std::make_shared<CloseGuard*>(this);
};

}  // namespace plotmarch
