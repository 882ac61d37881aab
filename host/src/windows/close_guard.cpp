/*
 * Runs one close request at a time. It asks the page and starts a `kAnswerTime` timer, and
 * whichever finishes first settles the request. A timeout closes the window without the clean
 * flag. Both callbacks hold only a weak pointer to `alive_`, so they do nothing once the guard is
 * gone.
 */
#include "windows/close_guard.h"

#include <utility>

namespace plotmarch {

CloseGuard::CloseGuard(UiThread& thread, AskPage ask, Close close)
    : thread_(thread), ask_(std::move(ask)), close_(std::move(close)) {}

void CloseGuard::request(bool pageResponsive) {
    if (waiting()) return;
    // A page that does not respond cannot guard anything; the window must still close.
    if (!pageResponsive) {
        close_(false);
        return;
    }
    const std::weak_ptr<CloseGuard*> guard = alive_;
    timer_ = thread_.after(kAnswerTime, [guard] {
        if (auto self = guard.lock()) {
            (*self)->end();
            (*self)->close_(false);
        }
    });
    asking_ = ask_([guard](PageCloseAnswer answer) {
        if (auto self = guard.lock()) (*self)->answered(answer);
    });
}

void CloseGuard::answered(PageCloseAnswer answer) {
    // An answer after the timeout or after `end` is dropped here.
    if (!waiting()) return;
    end();
    // With KeepOpen, closing is left to the page.
    if (answer == PageCloseAnswer::KeepOpen) return;
    close_(answer == PageCloseAnswer::NothingToKeep);
}

void CloseGuard::end() {
    timer_.reset();
    asking_.reset();
}

}  // namespace plotmarch
