#include "windows/crash_reload.h"

#include <algorithm>
#include <utility>

namespace plotmarch {

CrashReload::CrashReload(UiThread& thread, std::function<void()> reload)
    : thread_(thread), reload_(std::move(reload)) {}

void CrashReload::pageDied() {
    crashReload_ = true;
    const std::chrono::milliseconds now = thread_.now();
    quickCrashes_ = lastCrash_ && now - *lastCrash_ < kQuickCrash ? quickCrashes_ + 1 : 0;
    lastCrash_ = now;
    // 0, then 1 s, 2 s, 4 s ... up to 30 s while the crashes keep coming.
    const std::chrono::milliseconds pause =
        quickCrashes_ == 0 ? std::chrono::milliseconds(0)
                           : std::min(kLongestPause, std::chrono::milliseconds(500 << std::min(quickCrashes_, 6)));
    timer_ = thread_.after(pause, [this] { reload_(); });
}

bool CrashReload::loadCommitted() {
    // `crashed` describes the page load that follows the web process's death, and only that one.
    crashed_ = std::exchange(crashReload_, false);
    return crashed_;
}

}  // namespace plotmarch
