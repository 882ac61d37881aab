#pragma once
// Timing of the start-up and of the page's commands, for measuring where the time goes. With
// PLOTMARCH_TRACE=1 in the environment every call prints `plotmarch-trace <ms> <event>` to standard
// error, ms on the monotonic clock (CLOCK_MONOTONIC, the clock of `process.hrtime` in Node). Otherwise
// a call costs one test of a flag.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace plotmarch {

inline bool traceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("PLOTMARCH_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

inline void trace(std::string_view event, std::string_view detail = {}) {
    if (!traceEnabled()) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "plotmarch-trace %.3f ", ms);
    std::string line(stamp);
    line.append(event);
    if (!detail.empty()) line.append(" ").append(detail);
    line.append("\n");
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace plotmarch
