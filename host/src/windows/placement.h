#pragma once
// Where a window goes at start: the size, position and maximised state the user left the last
// window in, as far as they still fit the monitors there are now.

#include <optional>
#include <vector>

namespace plotmarch {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct WindowPlacement {
    ScreenRect frame;  // position and size while not maximised
    bool maximised = false;
    bool operator==(const WindowPlacement&) const = default;
};

// The smallest window a saved size may give.
inline constexpr int kMinWindowWidth = 400;
inline constexpr int kMinWindowHeight = 300;

struct RestoredPlacement {
    int width = 0;
    int height = 0;
    // Nothing when the saved position would put the window's top edge off every monitor.
    std::optional<ScreenRect> position;
    bool maximised = false;
};

// What to restore of `saved` on these monitors (their work areas): the size no smaller than the
// minimum and no larger than the largest monitor; the position only when a part of the window's
// top edge wide enough to take hold of lies on a monitor.
RestoredPlacement restorePlacement(const WindowPlacement& saved, const std::vector<ScreenRect>& monitors);

}  // namespace plotmarch
