// Fuzz target: the page's messages as the host receives them, one text at a time, through the same
// `PageBridge` the web view feeds, with commands that decode paths and texts as the real ones do.
// Any input: no crash, no sanitizer finding, at most one answer, and an answer is UTF-8 JSON that
// carries the message's id. Paths in the page's form read back as the bytes they came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_bridge.h"
#include "bridge/protocol.h"
#include "commands/arguments.h"
#include "commands/text.h"

namespace {

using plotmarch::Json;

class Window : public plotmarch::PageWindow {
public:
    std::optional<std::string> pageAddress() const override { return plotmarch::bridge::entryPageAddress(); }
    bool isOpen() const override { return true; }
    void setTitle(const std::string&) override {}
    void setLanguage(const std::string&) override {}
};

class Opener : public plotmarch::UrlOpener {
public:
    std::optional<std::string> open(const std::string&) override { return std::nullopt; }
};

plotmarch::CommandTable makeTable() {
    using plotmarch::FilePath;
    using plotmarch::Responder;
    plotmarch::CommandTable table;
    table.add("echo", [](const Json& args, const Responder& respond) { respond(args); });
    table.add("load_flowchart",
              plotmarch::withArguments<FilePath>("load_flowchart", {"path"}, [](Responder& respond, FilePath path) {
                  respond(Json(plotmarch::pathForPage(path.bytes)));
              }));
    table.add("save_flowchart", plotmarch::withArguments<FilePath, std::string, std::optional<std::string>>(
                                    "save_flowchart", {"path", "data", "label"},
                                    [](Responder& respond, const FilePath&, const std::string& data,
                                       const std::optional<std::string>&) { respond(Json(data.size())); }));
    return table;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Window window;
    static Opener opener;
    static const plotmarch::CommandTable table = makeTable();
    static plotmarch::bridge::PageBridge bridge(window, table, opener, [](const std::string&) {});

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> answers;
    bridge.receiveText(text, [&](const std::string& answer) { answers.push_back(answer); });
    check(answers.size() <= 1);
    if (!answers.empty()) {
        check(plotmarch::isValidUtf8(answers[0]));
        const Json answer = Json::parse(answers[0], nullptr, false);
        check(answer.is_object() && answer.contains("id") && answer.contains("ok"));
        // The page's ids are texts; they come back as they went.
        const auto message = plotmarch::bridge::parsePageJson(text);
        check(std::holds_alternative<Json>(message));
        const Json& id = std::get<Json>(message).at("id");
        check(!id.is_string() || id == answer.at("id"));
    }
    (void)plotmarch::bridge::decodePageMessage(text);

    // Any bytes as a path: carried as UTF-8 and read back whole.
    const std::string page = plotmarch::pathForPage(text);
    check(plotmarch::isValidUtf8(page));
    check(plotmarch::pathFromPage(page) == text);
    return 0;
}
