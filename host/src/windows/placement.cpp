/*
 * Fits a saved placement to the current monitors. The size is clamped between the minimum and the
 * largest width and height found on any monitor, each taken separately. The position is kept only
 * when a grab-sized strip at the window's top overlaps a single monitor.
 */
#include "windows/placement.h"

#include <algorithm>

namespace plotmarch {
namespace {

// A window is reachable when this much of its top edge (where the title bar is) is on a monitor.
constexpr int kGrabWidth = 64;
constexpr int kGrabHeight = 24;

// Gives the length of overlap of two spans, or 0 when they are disjoint; for example, 0+100 and
// 80+120 give 20.
int overlap(int a, int aLength, int b, int bLength) {
    return std::max(0, std::min(a + aLength, b + bLength) - std::max(a, b));
}

}  // namespace

RestoredPlacement restorePlacement(const WindowPlacement& saved, const std::vector<ScreenRect>& monitors) {
    int maxWidth = 0;
    int maxHeight = 0;
    for (const auto& m : monitors) {
        maxWidth = std::max(maxWidth, m.width);
        maxHeight = std::max(maxHeight, m.height);
    }
    const auto fit = [](int value, int least, int most) {
        // With no monitors, only the minimum applies. `max(least, most)` keeps clamp's bounds
        // ordered: on a 350-wide monitor, the width becomes 400.
        return most > 0 ? std::clamp(value, least, std::max(least, most)) : std::max(value, least);
    };
    RestoredPlacement out;
    out.width = fit(saved.frame.width, kMinWindowWidth, maxWidth);
    out.height = fit(saved.frame.height, kMinWindowHeight, maxHeight);
    out.maximised = saved.maximised;
    const ScreenRect top{saved.frame.x, saved.frame.y, out.width, kGrabHeight};
    for (const auto& m : monitors) {
        // The strip must overlap one monitor by itself; overlaps on neighbouring monitors are not
        // added together.
        if (overlap(top.x, top.width, m.x, m.width) >= kGrabWidth &&
            overlap(top.y, top.height, m.y, m.height) >= kGrabHeight) {
            out.position = ScreenRect{saved.frame.x, saved.frame.y, out.width, out.height};
            break;
        }
    }
    return out;
}

}  // namespace plotmarch
