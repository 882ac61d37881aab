/*
 * Tests restorePlacement on saved window rectangles against a fixed two-monitor layout. Sizes are
 * clamped between the least window size and the largest monitor. The saved position is dropped
 * when the window's top lies off every monitor or only a sliver of it shows.
 */
#include "windows/placement.h"

#include <gtest/gtest.h>

namespace plotmarch {
namespace {

// The second monitor is 56 px shorter than the first, so below it, from y 1024 to 1080 right of x
// 1920, there is no monitor at all.
const std::vector<ScreenRect> kTwoMonitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

struct PlacementCase {
    const char* name;
    ScreenRect saved;
    bool positioned;
    int width;
    int height;
};

TEST(RestorePlacement, KeepsWhatFitsAndIgnoresPositionsOffEveryMonitor) {
    // The second monitor ends at x 3200, so x 3160 leaves only 40 px on screen and is dropped,
    // while x -500 with width 800 leaves 300 px on the first monitor and is kept.
    const PlacementCase cases[] = {
        {"on the first monitor", {100, 80, 1000, 700}, true, 1000, 700},
        {"on the second monitor", {2000, 100, 900, 600}, true, 900, 600},
        {"across both monitors", {1500, 100, 900, 600}, true, 900, 600},
        {"a little off the left edge, title bar still reachable", {-500, 10, 800, 600}, true, 800, 600},
        {"right of every monitor", {3300, 100, 800, 600}, false, 800, 600},
        {"below every monitor", {100, 1100, 800, 600}, false, 800, 600},
        {"title bar above the top", {100, -400, 800, 600}, false, 800, 600},
        {"only 40 px of the top edge on screen", {3160, 100, 800, 600}, false, 800, 600},
        {"in the gap below the smaller monitor", {2000, 1030, 800, 600}, false, 800, 600},
        {"too small a size grows to the least", {100, 100, 20, 10}, true, kMinWindowWidth, kMinWindowHeight},
        {"larger than the largest monitor shrinks to it", {0, 0, 5000, 3000}, true, 1920, 1080},
    };
    for (const auto& c : cases) {
        const auto got = restorePlacement({c.saved, false}, kTwoMonitors);
        EXPECT_EQ(got.position.has_value(), c.positioned) << c.name;
        EXPECT_EQ(got.width, c.width) << c.name;
        EXPECT_EQ(got.height, c.height) << c.name;
        if (got.position) {
            // A kept position carries the saved x and y with the clamped size.
            EXPECT_EQ(*got.position, (ScreenRect{c.saved.x, c.saved.y, c.width, c.height})) << c.name;
        }
    }
}

TEST(RestorePlacement, KeepsTheMaximisedStateAndNeedsAMonitorForAPosition) {
    EXPECT_TRUE(restorePlacement({{100, 100, 800, 600}, true}, kTwoMonitors).maximised);
    // With no monitors the position is dropped while the saved size stays.
    const auto none = restorePlacement({{100, 100, 800, 600}, false}, {});
    EXPECT_FALSE(none.position);
    EXPECT_EQ(none.width, 800);
}

}  // namespace
}  // namespace plotmarch
