/*
 * Checks fontFamiliesFound against the system's own fontconfig. It asks for a family that cannot
 * exist, the one fontconfig resolves for sans-serif, and that same name in upper case, and expects
 * the answers paired with the names in the order asked.
 */
#include "gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace plotmarch {
namespace {

// A family this system surely has: the one its fontconfig gives for "sans-serif".
std::string installedFamily() {
    EXPECT_TRUE(FcInit());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* name = nullptr;
    // FcFontMatch may return null; the family then stays empty and the test stops with its own
    // message.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        // name points into match, so it is copied into a string before match is destroyed.
        family = reinterpret_cast<const char*>(name);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

TEST(PageFonts, TellsWhichFamiliesTheSystemHasInTheOrderAsked) {
    const std::string installed = installedFamily();
    ASSERT_FALSE(installed.empty()) << "no font at all on this system";
    std::string shouted = installed;
    // Going through unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (auto& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Plotmarch No Such Family", false},
        {installed, true},
        // Family names are compared as the web view compares them, regardless of case.
        {shouted, true},
    };
    std::vector<std::string> asked;
    for (const auto& [family, there] : expected) asked.push_back(family);
    EXPECT_EQ(fontFamiliesFound(asked), expected);
}

}  // namespace
}  // namespace plotmarch
