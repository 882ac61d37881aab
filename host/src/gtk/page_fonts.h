#pragma once
// Which of the page's font families the web view will find, told to the page before it runs. The
// page's text asks for a list of families, most of them from other systems; the web view looks each
// one up again for every text size and weight it draws, and a family that is not there is the costly
// case. Knowing them ahead, the start-up picture asks only for those that are there and draws the
// same letters sooner.

#include <string>
#include <utility>
#include <vector>

namespace plotmarch {

// The named (not generic) families of the page's own font list, in its order.
const std::vector<std::string>& pageFontFamilies();

// For each family, whether the web view takes it when a page asks for it: the font that fontconfig
// matches has that family name, or one fontconfig binds it to (a metric-compatible alias). Anything
// in doubt counts as found, which only costs the lookup it would have cost anyway.
std::vector<std::pair<std::string, bool>> fontFamiliesFound(const std::vector<std::string>& families);

// `fontFamiliesFound(pageFontFamilies())`, worked out once per process on a thread of its own: started
// early, it is ready by the time the first page loads, without holding up the window's making.
void startFindingPageFonts();
// Waits for that answer (starting it when nobody has yet).
const std::vector<std::pair<std::string, bool>>& pageFontsFound();

}  // namespace plotmarch
