#include "gtk/page_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <future>
#include <memory>

namespace plotmarch {
namespace {

struct PatternUnref {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternUnref>;

bool sameName(const char* a, const std::string& b) { return a && g_ascii_strcasecmp(a, b.c_str()) == 0; }

// The pattern fontconfig would match for `family`, with its configured substitutions.
PatternPtr configuredPattern(const std::string& family) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// The families fontconfig binds to `family` more than weakly: those it may stand in for.
std::vector<std::string> boundFamilies(const std::string& family) {
    std::vector<std::string> bound;
    const PatternPtr pattern = configuredPattern(family);
    if (!pattern) return bound;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            bound.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
    }
    return bound;
}

bool found(const std::string& family) {
    const PatternPtr pattern = configuredPattern(family);
    if (!pattern) return true;
    FcResult result = FcResultNoMatch;
    const PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return false;
    std::vector<std::string> matched;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        matched.emplace_back(reinterpret_cast<const char*>(name));
    }
    const std::vector<std::string> aliases = boundFamilies(family);
    for (const auto& m : matched) {
        if (sameName(m.c_str(), family)) return true;
        for (const auto& alias : aliases) {
            if (sameName(m.c_str(), alias)) return true;
        }
        // Bound the other way round: the matched family stands in for the one asked for.
        for (const auto& alias : boundFamilies(m)) {
            if (sameName(alias.c_str(), family)) return true;
        }
    }
    return false;
}

}  // namespace

const std::vector<std::string>& pageFontFamilies() {
    // As in the page's style sheet (assets/global.css), without the generic names; the page checks
    // that these are its own before it uses the answer. WebKitGTK looks `system-ui` up as a family name
    // like the others (`system-ui, serif` draws serif where fontconfig only aliases it weakly).
    static const std::vector<std::string> families = {"system-ui", "Segoe UI",  "Roboto",      "Helvetica Neue",
                                                      "Arial",     "Noto Sans", "PingFang SC", "Microsoft YaHei"};
    return families;
}

std::vector<std::pair<std::string, bool>> fontFamiliesFound(const std::vector<std::string>& families) {
    std::vector<std::pair<std::string, bool>> answer;
    if (!FcInit()) return answer;
    answer.reserve(families.size());
    for (const auto& family : families) answer.emplace_back(family, found(family));
    return answer;
}

namespace {

using FontAnswer = std::vector<std::pair<std::string, bool>>;

const std::shared_future<FontAnswer>& pageFontsFuture() {
    static const std::shared_future<FontAnswer> answer =
        std::async(std::launch::async, [] { return fontFamiliesFound(pageFontFamilies()); }).share();
    return answer;
}

}  // namespace

void startFindingPageFonts() { (void)pageFontsFuture(); }

const std::vector<std::pair<std::string, bool>>& pageFontsFound() { return pageFontsFuture().get(); }

}  // namespace plotmarch
