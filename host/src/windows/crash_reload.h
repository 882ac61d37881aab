#pragma once
// The page after its web process dies: never a white window, the page comes back (and its
// recovery copy brings the work back). A page that keeps dying is reloaded after a growing pause
// instead of in a tight loop.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui_thread.h"

namespace plotmarch {

class CrashReload {
public:
    // Crashes closer together than this count as one run of crashes.
    static constexpr std::chrono::seconds kQuickCrash{60};
    static constexpr std::chrono::milliseconds kLongestPause{30000};

    CrashReload(UiThread& thread, std::function<void()> reload);
    CrashReload(const CrashReload&) = delete;
    CrashReload& operator=(const CrashReload&) = delete;

    // The web process died: the page is reloaded, at once or after the pause.
    void pageDied();
    // A page load has been committed; whether it is the one that follows a crash.
    bool loadCommitted();
    // Whether the page that shows now came back after a crash.
    bool crashed() const { return crashed_; }

private:
    UiThread& thread_;
    std::function<void()> reload_;
    std::optional<std::chrono::milliseconds> lastCrash_;
    int quickCrashes_ = 0;
    bool crashed_ = false;      // the current page load follows a crash
    bool crashReload_ = false;  // the next page load does
    std::unique_ptr<Pending> timer_;
};

}  // namespace plotmarch
